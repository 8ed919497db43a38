/*
 * Converts publication settings between "kv" attributes and typed records, checks them, and works
 * out points in time. Reading and writing use the same attribute names, built for positions and
 * times from each record's prefix, so the two sides must change together. fromAttributes parses
 * kept attributes through readXML, and writeTo sets them again in such a list. extract then turns
 * a time setting into a date for one file name.
 */
#include "actions/korvenda/KorvendaSettings.h"

#include "app/CWException.h"
#include "platform/Format.h"

namespace actions {
namespace {

// Only the exact text "1" switches a flag on; a missing attribute or "true" leaves it off.
bool flag(const XmlAttributes& element, const char* name) {
  return element.attribute(QLatin1String(name)) == QLatin1String("1");
}

int number(const XmlAttributes& element, const QString& name) {
  const auto value = element.attribute(name);
  return value ? int(scanInteger(*value).value_or(0)) : 0;
}

}  // namespace

// The member defaults hold only until this runs. A missing type becomes 0, which is fromFileName
// and not immediately, and a missing day becomes 0, Sunday, not -1 for any day.
void timestampStruct::readXML(const XmlAttributes& element) {
  type = number(element, prefix + QLatin1String("type"));
  hour = number(element, prefix + QLatin1String("hour"));
  day = number(element, prefix + QLatin1String("day"));
  addHours = number(element, prefix + QLatin1String("addhours"));
  position.readXML(element);
}

QDateTime timestampStruct::extract(const QString& fileName, const QDateTime& base) const {
  if (type == fromFileName) {
    QString text;
    if (!position.apply(fileName, text)) throwFail("Error extracting timestamp from filename");
    // The file name holds seconds since the epoch, and `base` plays no part. With 1700000000 and
    // addHours 2 the result is 1700007200. The cast widens the product before it can overflow an
    // int.
    const qint64 seconds = scanInteger(text).value_or(0) + qint64(addHours) * 3600;
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
  }
  // Any type other than the two handled here, not just immediately, gives back the base time.
  if (type != atHour) return base;
  const QDateTime local = base.toLocalTime();
  QDate date = local.date();
  // Only whole hours are compared. On a Wednesday at 15:20, hour 9 has passed, so the date moves
  // to Thursday; with day 5 the loop below goes on to Friday, 09:00.
  if (hour < local.time().hour()) date = date.addDays(1);
  // The range test also keeps the loop finite: a day such as -1 or 7 would never match, while 0 to
  // 6 match within six steps.
  if (day >= 0 && day <= 6) {
    // Qt counts Monday as 1 and Sunday as 7.
    while (date.dayOfWeek() % 7 != day) date = date.addDays(1);
  }
  return QDateTime(date, QTime(hour, 0));
}

void korvendaStruct::readXML(const XmlAttributes& element) {
  if (const auto value = element.attribute(QStringLiteral("kvtitle"))) title = value->left(maxTitleLength);
  titlePosition.readXML(element);
  language = number(element, QStringLiteral("kvlanguage"));
  useStaticLink = flag(element, "kvusestaticlink");
  useGroup = flag(element, "kvusegroup");
  useSkin = flag(element, "kvuseskin");
  vectorize = flag(element, "kvvectorize");
  displayArchive = flag(element, "kvdisplayarchive");
  displayIntoArchive = flag(element, "kvdisplayintoarchive");
  deleteOnUnpublish = flag(element, "kvdeleteonunpublish");
  useExtractLanguage = flag(element, "kvuseextractlanguage");
  useExtractTitle = flag(element, "kvuseextracttitle");
  staticLinkId = number(element, QStringLiteral("kvstaticlinkid"));
  groupId = number(element, QStringLiteral("kvgroupid"));
  skinId = number(element, QStringLiteral("kvskinid"));
  languagePosition.readXML(element);
  publishFrom.readXML(element);
  removeAt.readXML(element);
}

// Starts from a default record, so a missing "kvtitle" gives an empty title here.
korvendaStruct korvendaStruct::fromAttributes(const KeptAttributes& attributes) {
  XmlAttributeMap map;
  for (const auto& a : attributes) map.set(a.name, a.value);
  korvendaStruct settings;
  settings.readXML(map);
  return settings;
}

namespace {

void setKeptNumber(KeptAttributes& attributes, const QString& name, int value) {
  setKeptValue(attributes, name, QString::number(value));
}

// Names are prefix plus ending: the prefix "kvlang" gives "kvlangforward", "kvlangto" and so on.
void writeKeptPosition(KeptAttributes& attributes, const forwardType& position) {
  const QString& p = position.prefix;
  setKeptNumber(attributes, p + QLatin1String("forward"), position.forward ? 1 : 0);
  setKeptValue(attributes, p + QLatin1String("to"), position.toText);
  setKeptValue(attributes, p + QLatin1String("from"), position.fromText);
  setKeptNumber(attributes, p + QLatin1String("numberforwards"), position.numberForwards ? 1 : 0);
  setKeptNumber(attributes, p + QLatin1String("relativeto"), position.relativeTo ? 1 : 0);
}

// The time and its position share one prefix, such as "kvfrom", which works because their endings
// differ: "kvfromhour" is the time's, "kvfromto" the position's.
void writeKeptTimestamp(KeptAttributes& attributes, const timestampStruct& time) {
  setKeptNumber(attributes, time.prefix + QLatin1String("type"), time.type);
  setKeptNumber(attributes, time.prefix + QLatin1String("hour"), time.hour);
  setKeptNumber(attributes, time.prefix + QLatin1String("day"), time.day);
  setKeptNumber(attributes, time.prefix + QLatin1String("addhours"), time.addHours);
  writeKeptPosition(attributes, time.position);
}

}  // namespace

void korvendaStruct::writeTo(KeptAttributes& attributes) const {
  // Cut again on writing, because the title may have been set in memory without passing through
  // readXML.
  setKeptValue(attributes, QStringLiteral("kvtitle"), title.left(maxTitleLength));
  writeKeptPosition(attributes, titlePosition);
  setKeptNumber(attributes, QStringLiteral("kvlanguage"), language);
  const std::pair<const char*, bool> flags[] = {
      {"kvusestaticlink", useStaticLink}, {"kvusegroup", useGroup},
      {"kvuseskin", useSkin},             {"kvvectorize", vectorize},
      {"kvdisplayarchive", displayArchive}, {"kvdisplayintoarchive", displayIntoArchive},
      {"kvdeleteonunpublish", deleteOnUnpublish}, {"kvuseextractlanguage", useExtractLanguage},
      {"kvuseextracttitle", useExtractTitle}};
  for (const auto& [name, on] : flags) setKeptNumber(attributes, QLatin1String(name), on ? 1 : 0);
  setKeptNumber(attributes, QStringLiteral("kvstaticlinkid"), staticLinkId);
  setKeptNumber(attributes, QStringLiteral("kvgroupid"), groupId);
  setKeptNumber(attributes, QStringLiteral("kvskinid"), skinId);
  writeKeptPosition(attributes, languagePosition);
  writeKeptTimestamp(attributes, publishFrom);
  writeKeptTimestamp(attributes, removeAt);
}

// Collects every error instead of stopping at the first. Positions are checked only when in use,
// so leftovers of a switched-off option raise nothing. An id in use must not be negative; 0
// passes.
QStringList korvendaStruct::check(const QString& label) const {
  QStringList errors;
  const auto named = [&](const char* text) { return platform::formatText(text, label); };
  if (useExtractLanguage) errors << languagePosition.check(named(" %sextract language"));
  if (useExtractTitle) errors << titlePosition.check(named(" %sextract title"));
  if (publishFrom.type == timestampStruct::fromFileName) errors << publishFrom.position.check(named(" %stimestamp to publish"));
  if (removeAt.type == timestampStruct::fromFileName) {
    errors << removeAt.position.check(named(" %stimestamp to remove publishing"));
  }
  if (useGroup && groupId < 0) errors << named("%suse group is checked, please fill out group id");
  if (useSkin && skinId < 0) errors << named("%suse skin is checked, please fill out skin id");
  if (useStaticLink && staticLinkId < 0) {
    errors << named("%suse static link is checked, please fill out static link id");
  } else if (!useStaticLink && (publishFrom.type != timestampStruct::immediately ||
                                removeAt.type != timestampStruct::immediately)) {
    errors << named("%suse skin is not checked this means that publish from must be immediately and remove must be never");
  }
  return errors;
}

// The stored "kvlanguage" is an index into this list, 6 being "DE". New codes belong at the end;
// inserting one earlier would change the language of existing settings.
const QStringList& korvendaLanguages() {
  static const QStringList codes{"EN", "DK", "NO", "SE", "FR", "ES", "DE"};
  return codes;
}

// Seconds are dropped, not rounded: 09:05:59 gives "09:05".
QString formatMinuteTime(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace actions
