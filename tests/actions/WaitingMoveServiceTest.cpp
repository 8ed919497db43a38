// Quorvane moves an item to another item code and project while its file
// waits for a status code: the real program renames the waiting file, and
// the status that arrives for the new name releases it under that name.
#include "app/cipher/Md5Crc.h"
#include "support/QuorvaneFake.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeService;
using testsupport::VandrelProcess;
using testsupport::eventually;
using testsupport::jsonString;

const QByteArray moveProjects =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <STATUSCODE name=\"Approved\" id=\"3\"/>\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
    " <PROJECT name=\"Spring\" filename_text=\"SPR\" id=\"11\" project_group_id=\"7\" statuscodes=\"3\"/>\n"
    " <PROJECT name=\"Summer\" filename_text=\"SUM\" id=\"12\" project_group_id=\"7\" statuscodes=\"3\"/>\n"
    "</Quorvane>\n";

QByteArray movePackages(const char* id, const QByteArray& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"PACKAGE\"><packages packageid=\"" +
         QByteArray(id) + "\">" + body + "</packages></Quorvane>\n";
}

TEST(WaitingMoveService, AMovedItemRenamesItsWaitingFileWhichTheNewNamesStatusReleases) {
  testsupport::ProgramFolder home;
  for (const char* folder : {"demo/In", "demo/Out", "demo/Failed", "staging"}) QDir().mkpath(home.file(QLatin1String(folder)));
  FakeService fake;
  fake.control(R"({"receipts": true})");
  testsupport::QuorvaneFlowSettings flow;
  flow.port = fake.port();
  flow.definition = "<template name=\"Jobs\" id=\"1\" extension=\"*.pdf\" pcfrom=\"0\" pcto=\"2\" pnfrom=\"3\" pnto=\"7\"/>";
  flow.actions = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" overwrite=\"1\" waitstatusid=\"3\"/>";
  testsupport::writeFile(home.file(QStringLiteral("Vandrel.XML")), testsupport::quorvaneSettingsFile(home.path(), flow));
  testsupport::writeFile(home.file(QStringLiteral("Projects.XML")), moveProjects);
  VandrelProcess vandrel(home.path(), testsupport::serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  const QByteArray content = "%PDF-1.4 moved item";
  testsupport::writeFile(home.file(QStringLiteral("staging/SPR12345.pdf")), content);
  ASSERT_TRUE(QFile::rename(home.file(QStringLiteral("staging/SPR12345.pdf")), home.file(QStringLiteral("demo/In/SPR12345.pdf"))));
  QByteArray wait;
  ASSERT_TRUE(eventually([&] {
    for (const QJsonObject& post : fake.requestsTo(QStringLiteral("default.rez"), QStringLiteral("POST"))) {
      if (const QByteArray body = FakeService::body(post); body.contains("name=\"WAIT\"")) wait = body;
    }
    return !wait.isEmpty();
  }));
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("waits for its status code"), 30'000));

  fake.control("{\"updates\": [" +
               jsonString(movePackages("Q-1", "<PACKAGE type=\"2\" ref_source_project_id=\"11\" ref_destination_project_id=\"12\" "
                                          "ref_source_item_alias=\"12345\" ref_destination_item_alias=\"54321\"/>")) +
               "]}");
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("waitFilesType::moveItem"), 30'000));

  const qsizetype at = wait.indexOf("guid=\"") + 6;
  const QByteArray guid = wait.mid(at, wait.indexOf('"', at) - at);
  const QByteArray md5 = md5OfBytes(content).toUpper().toLatin1();
  fake.control("{\"updates\": [" +
               jsonString(movePackages("Q-2", "<PACKAGE filename=\"SUM54321.pdf\" name=\"" +
                                              home.file(QStringLiteral("demo/In")).toUtf8() + "/\" hash=\"" + md5 +
                                              "\" guid=\"" + guid + "\" statuscode=\"3\"/>")) +
               "]}");
  const QString delivered = home.file(QStringLiteral("demo/Out/SUM54321.pdf"));
  EXPECT_TRUE(eventually([&] { return QFile::exists(delivered); }, 30'000))
      << testsupport::readFile(home.file(QStringLiteral("Vandrel.log"))).toStdString();
  EXPECT_EQ(testsupport::readFile(delivered), content);
  EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("demo/Out/SPR12345.pdf"))));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

}  // namespace
