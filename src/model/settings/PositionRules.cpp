/*
 * Reads position rules from attributes named by a prefix and applies or writes them. A place is
 * held twice, as text and as a number; the text decides which one counts, since only a text that
 * reads as a number makes the position valid. What is written back is the text.
 */
#include "model/settings/PositionRules.h"

#include "model/flow/FilenameTemplate.h"
#include "platform/Format.h"

namespace {

// A position attribute keeps its text; when it reads as a number it also
// sets the 0-based position.
void readPosition(const XmlAttributes& element, const QString& name, qint32& position, QString& text) {
  // A missing attribute leaves both the position and its text as they were.
  const auto value = element.attribute(name);
  if (!value) return;
  text = value->left(forwardType::maxMarkerLength);
  // The whole value is scanned, not the cut text. A text that is no number leaves the old
  // position, which apply then ignores.
  if (const auto number = scanInteger(*value)) position = clampedCutPosition(*number) - 1;
}

// Any text but "0" is true, even an empty one.
bool isTrueUnlessZero(const std::optional<QString>& value) { return value && *value != QLatin1String("0"); }
bool isOneFlag(const std::optional<QString>& value) { return value == QLatin1String("1"); }

}  // namespace

// Missing positions and `forward` keep their values; the other two flags fall back to false.
void forwardType::readXML(const XmlAttributes& element) {
  readPosition(element, prefix + QLatin1String("from"), from, fromText);
  readPosition(element, prefix + QLatin1String("to"), to, toText);
  const auto forwardValue = element.attribute(prefix + QLatin1String("forward"));
  if (forwardValue) forward = isTrueUnlessZero(forwardValue);
  numberForwards = isOneFlag(element.attribute(prefix + QLatin1String("numberforwards")));
  relativeTo = isOneFlag(element.attribute(prefix + QLatin1String("relativeto")));
}

bool forwardType::apply(const QString& text, QString& out) const {
  // A position that reads as a number counts characters; other texts are markers.
  const auto end = [](qint32 position, const QString& marker) {
    // Position -1 tells extractField to look for the marker instead.
    return scanInteger(marker) ? FieldEnd{position, {}} : FieldEnd{-1, marker};
  };
  FieldRule rule;
  rule.forward = forward;
  rule.from = end(from, fromText);
  rule.to = end(to, toText);
  rule.numberForwards = numberForwards;
  rule.relativeTo = relativeTo;
  int start = -1, last = -1;
  // Both ends are inclusive: start 2 and last 4 cut three characters. On failure `out` stays
  // untouched.
  if (!extractField(text, rule, start, last) || start < 0 || last < start || last >= text.size()) return false;
  out = text.mid(start, last - start + 1);
  return true;
}

QStringList forwardType::check(const QString& displayName) const {
  const QString name = displayName.left(299);
  QStringList errors;
  if (fromText.isEmpty()) errors << platform::formatText("Please fill out from field in %s", name);
  if (toText.isEmpty()) errors << platform::formatText("Please fill out to field in %s", name);
  return errors;
}

void insertType::readXML(const XmlAttributes& element) {
  readPosition(element, prefix + QLatin1String("at"), at, atText);
  const auto forwardValue = element.attribute(prefix + QLatin1String("forward"));
  if (forwardValue) forward = isTrueUnlessZero(forwardValue);
  insertLeft = isOneFlag(element.attribute(prefix + QLatin1String("insertleft")));
}

// The blanks at both ends let two rules be appended one after the other.
void insertType::writeXML(QString& text) const {
  text += platform::formatText(" %sforward=\"%i\" %sat=\"%s\" %sinsertleft=\"%i\" ", prefix, forward ? 1 : 0, prefix,
                               atText, prefix, insertLeft ? 1 : 0);
}
