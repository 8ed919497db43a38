// The pages of the XML, add-project, split, Creo, Korvenda and distribution
// actions through the real window and the GUI driver: "Add new action",
// the kind, its pages filled, and OK stores the fields in Vandrel.XML after
// the pages refused what they must; Cancel leaves Vandrel.XML as it was.
// The XSLT test takes a dropped sample and shows the sheet's output and
// the failing step's text. The `shot` lines write the pictures of every
// page and dialog.
#include "gui/flowview/FlowDiagramRules.h"
#include "ActionSheetWindow.h"
#include "WaitWindowWatch.h"

#include <QElapsedTimer>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The destination's Browse (1031) opens the folder list, where `folder` is chosen.
QString inFolderList(QString script, const QString& folder) {
  return script.replace(QStringLiteral("press 1031\n"), QStringLiteral("press 1031\nchoose 1027 %1\nok\n").arg(folder));
}

using actionsheetwindow::Opened;

const QByteArray orderSheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"/\"><out><xsl:value-of select=\"/order/@no\"/></out></xsl:template></xsl:stylesheet>";

// The internal style sheets the Style page offers.
void writeProjectsFile(const Opened& o) {
  testsupport::writeFile(QDir(o.folder.path()).filePath(QStringLiteral("Projects.XML")),
                         "<Quorvane><import_xsl id=\"3\" name=\"Orders\"/><import_xsl id=\"1\" name=\"Adverts\"/></Quorvane>");
}

struct Added {
  int command;
  QByteArray type;  // the element's type name
  QString script;
  std::vector<QByteArray> stored;  // attributes the new action's element carries
};

TEST(XmlPagesDriver, EachKindsPagesAreFilledAndOkStoresThem) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate && o.out);
  const QString sheet = QDir(o.folder.path()).filePath(QStringLiteral("order.xsl"));
  const QString sample = QDir(o.folder.path()).filePath(QStringLiteral("order.xml"));
  testsupport::writeFile(sheet, orderSheet);
  testsupport::writeFile(sample, "<order no=\"77\"/>");
  writeProjectsFile(o);
  const QString out = o.out->path();
  const Added cases[] = {
      {gui::cmdXmlQuorvane, "XML2Quorvane",
       QStringLiteral("check 1069 1\n"
                      "check 1076 1\n"
                      "page Style\n"
                      "check 1373 1\n"
                      "press 1031\n"
                      "expecttext 1034 %1\n"
                      "press 1005\n"
                      // A file dropped on the test dialog is its sample.
                      "dropfiles %2\n"
                      "expecttext 1185 %2\n"
                      "press 1195\n"
                      "waitclosed\n"
                      "expecttext 1310 <out>77</out>\n"
                      "shot xsl-test\n"
                      "set 1185 %2.missing\n"
                      "press 1195\n"
                      "waitclosed\n"
                      "expecttext 1310 Could not open file\n"
                      "cancel\n"
                      "page Store Itemcode\n"
                      "check 1161 1\n"
                      // Kind 2 sets a status by default: the sheet's pictures leave every page.
                      "page Set Status\n"
                      "check 1154 1\n"
                      "shot xml-to-quorvane\n"
                      "ok")
           .arg(sheet, sample),
       {"setpc=\"5\"", "setprojectgroup=\"0\"", "stylesheettype=\"2\"", "stylesheetfile=\"" + sheet.toUtf8() + '"',
        "option0=\"1\""}},
      {gui::cmdAddProject, "AddProject",
       QStringLiteral("press 1031\n"
                      "check 1394 0\n"
                      "page Custom View\n"
                      "check 1227 1\n"
                      "set 1421 0\n"
                      "ok\n"
                      "expectbox All values must be greater then zero\n"
                      "set 1421 7\n"
                      "shot add-project\n"
                      "ok"),
       {"checkprojectgroup=\"0\"", "usecustomview=\"1\"", "customviewid=\"7\""}},
      {gui::cmdSplitPdf, "SplitFile",
       QStringLiteral("press 1031\n"
                      "set 1222 ,\n"
                      "ok\n"
                      "expectballoon 1222 Page number separator cannot be a number, a comma or empty\n"
                      "set 1222 _\n"
                      "page Advanced\n"
                      "check 1371 1\n"
                      "set 1068 _p\n"
                      "choose 1263 Active Toolkit\n"
                      "shot split-pdf\n"
                      "ok"),
       {"pageseparator=\"_\"", "replacepagenumber=\"0\"", "pnto=\"_p\"", "splitter=\"2\""}},
      {gui::cmdCreo, "CREO",
       QStringLiteral("press 1031\n"
                      "set 1066 5\n"
                      "set 1067 3\n"
                      "ok\n"
                      "expectbox Property Item Code: To field must be greater than From field\n"
                      "set 1066 2\n"
                      "shot creo\n"
                      "ok"),
       {"pnfrom=\"2\"", "pnto=\"3\""}},
      {gui::cmdPublishKorvenda, "Publish",
       QStringLiteral("press 1241\n"
                      "set 1185 Weekly\n"
                      "check 1434 1\n"
                      "set 1189 12\n"
                      "page Remove\n"
                      "check 1373 1\n"
                      "check 1077 1\n"
                      "shot korvenda\n"
                      "ok\n"
                      "shot publish-to-korvenda\n"
                      "ok"),
       {"kvtitle=\"Weekly\"", "kvuseskin=\"1\"", "kvskinid=\"12\"", "kvtotype=\"2\"", "kvdeleteonunpublish=\"1\""}},
      {gui::cmdDistribute, "Prefix",
       QStringLiteral("check 1372 1\n"
                      "press 1031\n"
                      "check 1240 1\n"
                      "choose 1190 Round Robin\n"
                      "ok\n"
                      "expectbox Round Robin rule must use prefixes\n"
                      "choose 1190 Timestamp\n"
                      "press 1241\n"
                      "set 1319 (\\d+)\n"
                      "ok\n"
                      "page Duplicate\n"
                      "choose 1190 Separator\n"
                      "set 1066 2\n"
                      "set 1067 4\n"
                      "shot distribute\n"
                      "ok"),
       {"distributetype=\"11\"", "distributetext=\"(\\d+)\"", "duplicatetype=\"1\"", "duplicateto=\"4\""}},
  };
  for (const Added& c : cases) {
    const std::size_t before = o.fileTemplate->actions().size();
    // The XML kind's 1031 browses for its style sheet; the others' choose the destination in the folder list.
    if (c.command == gui::cmdXmlQuorvane) o.driver->prompts().answers.push_back(sheet);
    o.command(*o.fileTemplate, c.command, c.command == gui::cmdXmlQuorvane ? c.script : inFolderList(c.script, out));
    ASSERT_EQ(o.fileTemplate->actions().size(), before + 1) << c.command;
    const QByteArray saved = o.settingsFile();
    const qsizetype at = saved.lastIndexOf("<action ", saved.indexOf("type=\"" + c.type + '"'));
    const QByteArray element = saved.mid(at, saved.indexOf('>', at) - at);
    for (const QByteArray& attribute : c.stored) EXPECT_TRUE(element.contains(attribute)) << element.toStdString();
  }
}

// A sample that never ends (a FIFO nobody writes) keeps the Transform
// waiting on its worker under a wait window: the windows answer, and
// Cancel ends the wait and leaves the output as it was.
TEST(XmlPagesDriver, TheStyleSheetTestWaitsOnItsWorkerAndCancelEndsIt) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate);
  const QString sheet = QDir(o.folder.path()).filePath(QStringLiteral("order.xsl"));
  const QString fifo = QDir(o.folder.path()).filePath(QStringLiteral("stalled.xml"));
  testsupport::writeFile(sheet, orderSheet);
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const guitest::WaitWindowWatch watch(QStringLiteral("Transform"));
  o.driver->addCondition(QStringLiteral("answered"), [&watch] { return watch.turns() > 10; });
  o.driver->prompts().answers.push_back(sheet);
  QElapsedTimer waited;
  waited.start();
  o.command(*o.fileTemplate, gui::cmdXmlQuorvane,
            QStringLiteral("check 1069 1\n"
                           "check 1076 1\n"
                           "page Style\n"
                           "check 1373 1\n"
                           "press 1031\n"
                           "press 1005\n"
                           "set 1185 %1\n"
                           "press 1195\n"
                           "expectcaption Transform\n"
                           "waittext 1000 Transforming %1\n"
                           "waitfor answered\n"
                           "shot wait-xsl-transform\n"
                           "cancel\n"
                           "expectcaption Test Style Sheet\n"
                           "cancel\n"
                           "cancel\n"
                           "samexml")
                .arg(fifo));
  EXPECT_LT(waited.elapsed(), 20'000) << "Cancel ends the wait";
  EXPECT_EQ(o.fileTemplate->actions().size(), 1u);
}

TEST(XmlPagesDriver, CancelOfEachKindsSheetLeavesTheSettingsAsTheyWere) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate);
  writeProjectsFile(o);
  const std::pair<int, QString> cases[] = {
      {gui::cmdXmlQuorvane, QStringLiteral("check 1069 1\ncheck 1074 1\npage Style\ncheck 1372 1\npress 1203\nchoose 1027 Orders\nshot select-stylesheet\ncancel\npage Store Itemcode\ncheck 1161 1")},
      {gui::cmdAddProject, QStringLiteral("check 1394 0\npage Custom View\ncheck 1227 1")},
      {gui::cmdSplitPdf, QStringLiteral("press 1031\nset 1222 _\npage Advanced\ncheck 1371 1")},
      {gui::cmdCreo, QStringLiteral("set 1066 2")},
      {gui::cmdPublishKorvenda, QStringLiteral("press 1241\nset 1185 Weekly\npage Language\ncancel\ncheck 1372 1")},
      {gui::cmdDistribute, QStringLiteral("check 1240 1\nchoose 1190 Prefix in subfolder\ncheck 1080 1")},
  };
  for (const auto& [command, script] : cases) {
    o.command(*o.fileTemplate, command, inFolderList(script, o.out->path()) + QStringLiteral("\ncancel\nsamexml"));
  }
  EXPECT_EQ(o.fileTemplate->actions().size(), 1u);
}

}  // namespace
