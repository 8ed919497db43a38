// The table of the root element's settings drives the reader and the
// writer: a value of every row written comes back as itself, and each
// attribute is written once.
#include "model/settings/RootSettingTable.h"

#include "app/cipher/PasswordCipher.h"
#include "platform/Owned.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

namespace {

// A value of the row other than its start value (a flag written only when
// set: on), that its reading rule keeps.
void setOtherValue(RootSettings& settings, const RootSettingRow& row) {
  if (std::holds_alternative<bool RootSettings::*>(row.member)) {
    const bool on = row.write == SettingWrite::whenSet || settingNumber(settings, row) == 0;
    setSettingNumber(settings, row, on ? 1 : 0);
  } else if (std::holds_alternative<QString RootSettings::*>(row.member)) {
    setSettingText(settings, row, QStringLiteral("/v/") + QLatin1String(row.attribute) + QStringLiteral(" & <x>/"));
  } else {
    setSettingNumber(settings, row, 4321);
  }
}

bool isPlain(const RootSettingRow& row) {
  return !row.isGroup() && !std::holds_alternative<std::monostate>(row.member) && row.read != SettingRead::notRead;
}

// Reads the attributes as the settings file reads its root element.
RootSettings readBack(const QString& attributes) {
  const QByteArray xml = "<vandrel type=\"settings\"" + attributes.toUtf8() + "/>";
  const Owned<xmlDoc, xmlFreeDoc> document(
      xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET));
  EXPECT_NE(document, nullptr) << xml.constData();
  RootSettings read;
  if (!document) return read;
  const xmlNode* root = xmlDocGetRootElement(document.get());
  read.readXML(RecordingAttributes(root), root);
  return read;
}

}  // namespace

TEST(RootSettingTable, EveryRowWrittenIsReadBackAsItself) {
  RootSettings settings;
  for (const RootSettingRow& row : rootSettingRows()) {
    if (isPlain(row)) setOtherValue(settings, row);
  }
  QString text;
  settings.writeXML(text);
  const RootSettings read = readBack(text);
  for (const RootSettingRow& row : rootSettingRows()) {
    if (!isPlain(row)) continue;
    EXPECT_EQ(settingText(read, row), settingText(settings, row)) << row.attribute;
  }
  EXPECT_TRUE(read.kept.empty()) << text.toStdString();
}

TEST(RootSettingTable, EachAttributeIsWrittenOnceInTheTablesOrder) {
  RootSettings settings;
  for (const RootSettingRow& row : rootSettingRows()) {
    if (isPlain(row)) setOtherValue(settings, row);
  }
  QString text;
  settings.writeXML(text);
  qsizetype last = -1;
  for (const RootSettingRow& row : rootSettingRows()) {
    if (row.isGroup()) continue;
    const QString name = QLatin1Char(' ') + QLatin1String(row.attribute) +
                         (row.isPassword() ? QStringLiteral("c2=\"") : QStringLiteral("=\""));
    EXPECT_EQ(text.count(name), 1) << row.attribute;
    EXPECT_GT(text.indexOf(name), last) << row.attribute;
    last = text.indexOf(name);
  }
}

TEST(RootSettingTable, NumbersOutOfTheMembersRangeAreClampedWhenSet) {
  RootSettings settings;
  setSettingNumber(settings, rootSetting("port"), 70000);
  EXPECT_EQ(settings.port, 65535);
  setSettingNumber(settings, rootSetting("maxfiles"), -5);
  EXPECT_EQ(settings.maxfiles, 0u);
  EXPECT_THROW(rootSetting("nosuchsetting"), std::out_of_range);
}

// The start values come from the rows: a new RootSettings holds each row's
// (a flag as 0 or 1, none as empty or 0), the folders below the program's
// folders excepted.
TEST(RootSettingTable, ANewSettingsHoldsEveryRowsStartValue) {
  const RootSettings settings;
  for (const RootSettingRow& row : rootSettingRows()) {
    if (row.isGroup() || std::holds_alternative<std::monostate>(row.member)) continue;
    const bool text = std::holds_alternative<QString RootSettings::*>(row.member);
    const QString start = row.start ? QString::fromLatin1(row.start) : text ? QString() : QStringLiteral("0");
    EXPECT_EQ(settingText(settings, row), start) << row.attribute;
  }
  EXPECT_EQ(settings.maxfiles, 2000u);
  EXPECT_EQ(settings.username, QStringLiteral("vandrel"));
  EXPECT_TRUE(settings.failingui);
  EXPECT_FALSE(settings.guilocked);
  const RootSettings placed(QStringLiteral("/srv/work"), QStringLiteral("/srv/temp"));
  EXPECT_EQ(placed.defaultfailfolder, QStringLiteral("/srv/work/FAIL/"));
  EXPECT_EQ(placed.importfolder, QStringLiteral("/srv/work/"));
  EXPECT_EQ(placed.tempfolder, QStringLiteral("/srv/temp/"));
}

namespace {

// A setting of the time-outs and proxies: its start value, a value set and
// what reads back, a stored value out of its range and what the reader makes
// of it (all as the setting's text; a password's stored value is ciphered).
struct GroupCase {
  const char* attribute;
  const char* start;
  QString set, setReadsAs;
  QString stored, storedReadsAs;
};

const QString longText(60, QLatin1Char('h'));
const QString cutText(proxyType::maxTextLength, QLatin1Char('h'));

const GroupCase groupCases[] = {
    // Older files stored milliseconds; 0 and a negative number read as 30.
    {"httpconnecttimeout", "5", "7", "7", "30000", "30"},
    {"httpsendtimeout", "20", "8", "8", "700", "60"},
    {"httpreceivetimeout", "20", "9", "9", "0", "30"},
    {"ftpconnecttimeout", "5", "11", "11", "-4", "30"},
    {"ftpsendtimeout", "20", "12", "12", "1001", "1"},
    {"ftpreceivetimeout", "20", "13", "13", "x", "30"},
    // The port is not clamped when read, texts are cut to 49 characters.
    {"httpproxyport", "80", "3128", "3128", "70000", "70000"},
    {"httpproxyhost", "", "proxy & <local>", "proxy & <local>", longText, cutText},
    {"httpproxyuser", "", "u\"1\"", "u\"1\"", longText, cutText},
    {"httpproxypassword", "", "secret", "secret", longText, cutText},
    {"httpproxyenable", "0", "1", "1", "yes", "0"},
    {"httpproxyauthentication", "0", "1", "1", "2", "0"},
    {"ftpproxyport", "80", "21", "21", "-1", "-1"},
    {"ftpproxyhost", "", "ftp.proxy", "ftp.proxy", longText, cutText},
    {"ftpproxyuser", "", "anonymous", "anonymous", longText, cutText},
    {"ftpproxypassword", "", "pw", "pw", longText, cutText},
    {"ftpproxytype", "0", "3", "3", "abc", "0"},
    // The FTP client's true.
    {"ftpproxyauthentication", "0", "1", "-1", "1", "-1"},
};

bool isPasswordCase(const GroupCase& c) { return QLatin1String(c.attribute).endsWith(QLatin1String("password")); }

}  // namespace

TEST(RootSettingTable, TheTimeOutsAndProxiesStartWithTheirRowsValuesAndWriteThem) {
  const RootSettings settings;
  QString text;
  settings.writeXML(text);
  for (const GroupCase& c : groupCases) {
    const RootSettingSlot slot(c.attribute);
    EXPECT_EQ(slot.text(settings), QLatin1String(c.start)) << c.attribute;
    const QString written = isPasswordCase(c) ? QStringLiteral(" %1c2=\"").arg(QLatin1String(c.attribute))
                                              : QStringLiteral(" %1=\"%2\"").arg(QLatin1String(c.attribute),
                                                                                 QLatin1String(c.start));
    EXPECT_EQ(text.count(written), 1) << c.attribute;
  }
}

TEST(RootSettingTable, AValueSetInTheTimeOutsAndProxiesIsReadBack) {
  RootSettings settings;
  for (const GroupCase& c : groupCases) RootSettingSlot(c.attribute).setText(settings, c.set);
  QString text;
  settings.writeXML(text);
  const RootSettings read = readBack(text);
  for (const GroupCase& c : groupCases) {
    EXPECT_EQ(RootSettingSlot(c.attribute).text(read), c.setReadsAs) << c.attribute;
  }
  EXPECT_TRUE(read.kept.empty()) << text.toStdString();
}

TEST(RootSettingTable, StoredTimeOutsAndProxiesOutOfRangeAreReadAsTheReaderAlwaysDid) {
  for (const GroupCase& c : groupCases) {
    const QString attribute = isPasswordCase(c)
                                  ? QStringLiteral(" %1c2=\"%2\"").arg(QLatin1String(c.attribute), encodePassword(c.stored))
                                  : QStringLiteral(" %1=\"%2\"").arg(QLatin1String(c.attribute), c.stored);
    EXPECT_EQ(RootSettingSlot(c.attribute).text(readBack(attribute)), c.storedReadsAs) << c.attribute;
  }
}

TEST(RootSettingTable, ASlotNamesARowOfTheRootOrOfAGroup) {
  RootSettings settings;
  RootSettingSlot("maxfiles").setNumber(settings, 77);
  EXPECT_EQ(settings.maxfiles, 77u);
  RootSettingSlot("httpproxyauthentication").setNumber(settings, 1);
  RootSettingSlot("ftpproxyauthentication").setNumber(settings, 1);
  EXPECT_TRUE(settings.httpProxy.authentication);
  EXPECT_EQ(settings.ftpProxy.ftpAuthentication, -1);
  EXPECT_TRUE(RootSettingSlot("ftpproxyhost").holdsText());
  EXPECT_FALSE(RootSettingSlot("ftpconnecttimeout").holdsText());
  EXPECT_THROW(RootSettingSlot("httpnosuchsetting"), std::out_of_range);
  EXPECT_THROW(RootSettingSlot("http"), std::out_of_range);
}
