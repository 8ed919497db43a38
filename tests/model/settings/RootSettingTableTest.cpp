// The table of the root element's settings drives the reader and the
// writer: a value of every row written comes back as itself, and each
// attribute is written once.
#include "model/settings/RootSettingTable.h"

#include "platform/Owned.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

namespace {

// A value of the row other than its start value (a flag written only when
// set: on), that its reading rule keeps.
void setOtherValue(RootSettings& settings, const RootSettingRow& row) {
  if (std::holds_alternative<bool RootSettings::*>(row.member)) {
    const bool on = row.write == RootWrite::whenSet || settingNumber(settings, row) == 0;
    setSettingNumber(settings, row, on ? 1 : 0);
  } else if (std::holds_alternative<QString RootSettings::*>(row.member)) {
    setSettingText(settings, row, QStringLiteral("/v/") + QLatin1String(row.attribute) + QStringLiteral(" & <x>/"));
  } else {
    setSettingNumber(settings, row, 4321);
  }
}

bool isPlain(const RootSettingRow& row) {
  return !row.isGroup() && !std::holds_alternative<std::monostate>(row.member) && row.read != RootRead::notRead;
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
