// Parts of the settings file that belong to records this program does not
// interpret yet (mail, monitored processes, the dialog monitor, ...): they are
// kept as read and written back unchanged, so a configuration loads and saves
// without loss.
#pragma once

#include "model/xml/XmlAttributes.h"

#include <QString>

#include <optional>
#include <vector>

struct KeptAttribute {
  QString name;
  QString value;
  bool operator==(const KeptAttribute&) const = default;
};
using KeptAttributes = std::vector<KeptAttribute>;

// Every attribute of an element in document order.
KeptAttributes elementAttributes(const _xmlNode* node);

// Records which attribute names a reader asked for, so that the attributes
// it did not ask for can be kept.
class RecordingAttributes : public XmlAttributes {
 public:
  explicit RecordingAttributes(const _xmlNode* node) : node_(node), inner_(node) {}
  std::optional<QString> attribute(const QString& name) const override;
  bool wasAsked(const QString& name) const;
  // The element's attributes nobody asked for, in document order.
  KeptAttributes unread() const;

 private:
  const _xmlNode* node_;
  LibXmlAttributes inner_;
  mutable std::vector<QString> asked_;
};

// How kept attributes are spaced when written: ` a="v"` (the settings
// file's own elements) or ` a="v" ` (the action records, whose writers put a
// blank on both sides of every attribute).
enum class KeptSpacing { compact, padded };

// ` name="value"` per attribute (` name="value" ` when padded), values escaped.
void writeKeptAttributes(QString& text, const KeptAttributes& attributes, KeptSpacing spacing = KeptSpacing::compact);
// The value of the first attribute of that name; nothing when absent.
std::optional<QString> keptValue(const KeptAttributes& attributes, QStringView name);
// Sets the value of the first attribute of that name; appends it when absent.
void setKeptValue(KeptAttributes& attributes, const QString& name, const QString& value);

// An element kept whole: attributes in document order, child elements and
// its text.
struct KeptElement {
  QString name;
  KeptAttributes attributes;
  std::vector<KeptElement> children;
  QString text;
  // A list writes its start and end tag even when it is empty.
  bool isList = false;

  static KeptElement fromNode(const _xmlNode* node);
  // "<name a="v"/>" LF, or "<name a="v">", children and text, "</name>" LF.
  // Padded elements put LF after every start tag.
  void write(QString& out, KeptSpacing spacing = KeptSpacing::compact) const;
  bool operator==(const KeptElement&) const = default;
};
