#include "model/settings/FlowExport.h"

#include "app/CWException.h"
#include "model/flow/FlowGroup.h"
#include "model/FlowFiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct Exporting : Configuration {
  Exporting() {
    load(QString::fromUtf8(printSettings()));
    quorvaneLists({{5, "Approved"}, {6, "Kept"}, {7, "Waiting"}, {12, "Unused"}}, {{8, "Magazines"}, {9, "Books"}, {10, "Unused"}});
  }
  // The flow file with the program folder written as "@".
  QString flowFile(const QStringList& bases) {
    return QString::fromUtf8(flowFileBytes(file, *flow(QStringLiteral("Print")), bases)).replace(folder.path(), QStringLiteral("@"));
  }
};

}  // namespace

TEST(FlowExport, FlowFileHoldsWhatTheFlowUsesWithRelativePaths) {
  Exporting c;
  const QString golden = QString::fromUtf8(
      testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/model/fixtures/Print.flow.xml")));
  const QString written = c.flowFile(flowBaseFolders(c.path(QStringLiteral("jobs"))));
  if (written != golden) testsupport::writeFile(testsupport::binaryDir() + QStringLiteral("/Print.flow.xml"), written.toUtf8());
  EXPECT_EQ(written, golden);
}

TEST(FlowExport, WithoutBaseFoldersPathsStayAbsolute) {
  Exporting c;
  const QString written = c.flowFile({});
  EXPECT_TRUE(written.contains(QStringLiteral("<vandrel_flow basepath=\"0\" gridsize=\"32\">")));
  EXPECT_FALSE(written.contains(QStringLiteral("?basepath?")));
  EXPECT_TRUE(written.contains(QStringLiteral("name=\"@/jobs/in/\"")));
  EXPECT_TRUE(written.contains(QStringLiteral("failfolder=\"@/jobs/fail/\"")));
}

TEST(FlowExport, ModelKeepsItsOwnNumberingAfterAnExport) {
  Exporting c;
  const QString before = c.document();
  c.flowFile(flowBaseFolders(c.path(QStringLiteral("jobs"))));
  QString after = c.document();
  // Only the flow's base folders are new.
  after.replace(QStringLiteral(" basepath=\"%1\" ").arg(c.path(QStringLiteral("jobs"))), QStringLiteral(" basepath=\"\" "));
  EXPECT_EQ(after, before);
}

TEST(FlowExport, LoginsInsideUrlsStayInTheInstallation) {
  Configuration c;
  const QString settings = QString::fromUtf8(printSettings())
                               .replace(QLatin1Char('@'), c.folder.path())
                               .replace(QStringLiteral("description=\"Incoming\""),
                                        QStringLiteral("description=\"Incoming\" "
                                                       "urlalerttext=\"https://alice:S3cr%40t@alerts.example/hook?job=1\""));
  ASSERT_EQ(c.file.loadXMLData(settings.toUtf8()), settingsReadSettings);
  c.quorvaneLists({{5, "Approved"}, {6, "Kept"}, {7, "Waiting"}}, {{8, "Magazines"}, {9, "Books"}});
  ASSERT_TRUE(c.document().contains(QStringLiteral("alice:S3cr%40t@"))) << "the settings keep it as entered";
  const QString written = QString::fromUtf8(flowFileBytes(c.file, *c.flow(QStringLiteral("Print")), {}));
  EXPECT_TRUE(written.contains(QStringLiteral("urlalerttext=\"https://alerts.example/hook?job=1\""))) << written.toStdString();
  EXPECT_FALSE(written.contains(QStringLiteral("alice")));
  EXPECT_FALSE(written.contains(QStringLiteral("S3cr")));
}

TEST(FlowExport, BaseFoldersAndFileNames) {
  EXPECT_EQ(flowBaseFolders(QStringLiteral(" /work ;/srv/jobs/;;")),
            QStringList({QStringLiteral("/work/"), QStringLiteral("/srv/jobs/")}));
  EXPECT_EQ(flowFileName(QStringLiteral("a/b\\c:d*e?f<g>h|i\"j")), QStringLiteral("a_b_c_d_e_f_g_h_i_j.xml"));
}

TEST(FlowExport, FileIsWrittenOnlyWhereAllowed) {
  Exporting c;
  FlowGroup& flow = *c.flow(QStringLiteral("Print"));
  const QString target = c.folder.file(QStringLiteral("Print.xml"));
  const auto message = [&](const QString& path, bool overwrite) {
    try {
      exportFlow(c.file, flow, {}, path, overwrite);
    } catch (const CWException& e) {
      return e.message();
    }
    return QString();
  };
  EXPECT_EQ(message({}, false), QStringLiteral("Please enter a filename"));
  EXPECT_EQ(message(target, false), QString());
  EXPECT_TRUE(testsupport::readFile(target).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vandrel_flow "));
  EXPECT_EQ(message(target, false), QStringLiteral("The file %1 exists already").arg(target));
  EXPECT_EQ(message(target, true), QString());
  EXPECT_EQ(message(c.folder.file(QStringLiteral("missing/Print.xml")), false),
            QStringLiteral("Could not open file %1").arg(c.folder.file(QStringLiteral("missing/Print.xml"))));
}

TEST(FlowExport, ActionPathsBelowABaseFolderAreWrittenRelative) {
  const QString element = QStringLiteral(
      "<action type=\"Convert\" filepath=\"/jobs/a&amp;b/logo.pdf\" iconpath=\"/icons/x.png\" >\n"
      "<child filepath=\"/jobs/c\" />\n</action>\n");
  EXPECT_EQ(exportedActionPaths(element, {QStringLiteral("/jobs/"), QStringLiteral("/jobs/a&b/")}),
            QStringLiteral("<action type=\"Convert\" filepath=\"?basepath?logo.pdf\" iconpath=\"/icons/x.png\" >\n"
                           "<child filepath=\"/jobs/c\" />\n</action>\n"))
      << "the last matching base counts, and only the action's own attributes change";
  EXPECT_EQ(exportedActionPaths(element, {}), element);
}
