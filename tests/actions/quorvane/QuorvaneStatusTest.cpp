// The move-or-copy-to-folder action and Quorvane's status codes: the holds
// before delivery and the action's entries in a PACKAGE message.
#include "actions/PackageEntries.h"
#include "actions/quorvane/QuorvaneStatus.h"

#include "actions/ActionTestSupport.h"
#include "app/CWException.h"
#include "app/Guid.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/settings/ModelServices.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/files/StoredItemCodes.h"

#include <gtest/gtest.h>

namespace {

using actiontest::read;

// The action waits for status 3 before it delivers. The tests below use it both for holding files
// and for writing package entries.
const QString waitForApproved =
    QStringLiteral("<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"0\" waitstatusid=\"3\"/>");

// Fills in what the tests have in common and leaves the project, the flags and the state alone. A
// test that needs another hash or item code sets it after this call.
void makeCandidate(File& file) {
  file.name = QStringLiteral("SPR12345.pdf");
  file.folder = QStringLiteral("/hot/In/");
  file.itemCode = QStringLiteral("12345");
  file.projectCode = QStringLiteral("SPR");
  file.hash = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
}

}  // namespace

// The hash is looked at first: without one the file goes to hashing, since the package sent to
// Quorvane carries it. With a hash, the activation flags decide between reporting the file,
// waiting and delivering.
TEST(QuorvaneStatusWaits, TheWaitForStatusFormReportsHoldsAndThenDeliversTheFile) {
  const auto action = read(waitForApproved);
  ASSERT_TRUE(action);
  struct Case {
    const char* name;
    QString hash;
    // An empty array means the file has not been reported yet. A byte of 0 means it was reported
    // and still waits; a byte of 1 means the status has arrived.
    QByteArray activationFlags;
    bool passes;
    int state;
  };
  const Case cases[] = {
      {"not reported yet", QStringLiteral("AB"), {}, false, filePackageReady},
      {"md5 not known yet", QString(), {}, false, fileCalculatingHash},
      {"reported, not activated", QStringLiteral("AB"), QByteArray(1, '\0'), false, fileWaiting},
      {"activated for this action", QStringLiteral("AB"), QByteArray(1, '\1'), true, fileReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File file;
  makeCandidate(file);
    file.hash = c.hash;
    file.editExtras().statusCodeChange = c.activationFlags;
    // The second argument is the internal status to wait for. It is -1 here because this action
    // has no such wait.
    EXPECT_EQ(actions::passStatusWaits(*action, -1, file), c.passes);
    EXPECT_EQ(file.state(), c.state);
  }
  File hashing;
  makeCandidate(hashing);
  hashing.hash.clear();
  actions::passStatusWaits(*action, -1, hashing);
  // Once hashed the file is reported at once.
  EXPECT_EQ(hashing.hashFinishedType, filePackageReady);
}

TEST(QuorvaneStatusWaits, AnUnfinishedEarlierActionIsRetriedInsteadOfWaiting) {
  const auto action = read(waitForApproved);
  File file;
  makeCandidate(file);
  // The file stands at action 2 while the flags below say that action 0 is done and actions 1 and
  // 2 are not. The first unfinished action before 2 is 1, so the index goes back from 2 to 1.
  file.setActionIndex(2);
  // The length must be given: without it QByteArray would stop at the first zero byte and hold one
  // flag instead of three.
  file.editFailure().actionsDone = QByteArray("\1\0\0", 3);
  try {
    actions::passStatusWaits(*action, -1, file);
    FAIL() << "the file waited";
  } catch (const CWException& e) {
    EXPECT_FALSE(e.failNow());  // the retry path, not the fail folder
    EXPECT_EQ(e.message(), QStringLiteral("Retrying earlier action that failed"));
  }
  // The index is changed before the exception leaves the call, so the retry starts at the action
  // that failed.
  EXPECT_EQ(file.actionIndex(), 1);
}

TEST(QuorvaneStatusWaits, AStatusWaitHoldsTheFileUntilItsItemHasTheStatus) {
  const auto action =
      read(QStringLiteral("<action type=\"MoveCopyFolder\" move=\"1\" enablestatuswait=\"1\" statuswaitid=\"4\"/>"));
  ASSERT_TRUE(action);
  EXPECT_TRUE(action->waitsForInternalStatus(4));
  EXPECT_FALSE(action->waitsForInternalStatus(3));

  FlowModel model;
  File file;
  makeCandidate(file);
  file.hotFolder = &model.newFolder(file.folder);
  file.itemCode = QStringLiteral("status-wait-item");
  EXPECT_FALSE(actions::passStatusWaits(*action, 4, file));
  EXPECT_EQ(file.state(), fileWaiting);
  EXPECT_EQ(file.waitType, waitInternalStatus);

  // The wait is released by item code, project code and status together, so all three must match
  // what the file waited with.
  model.statusCodeList().activateWaiting(file.itemCode, file.projectCode, 4);
  // The first call left the file waiting. Both fields are put back so that the second call starts
  // from a ready file and its result comes from the activated status.
  file.setState(fileReady);
  file.waitType = waitNone;
  EXPECT_TRUE(actions::passStatusWaits(*action, 4, file));
  EXPECT_EQ(file.state(), fileReady);
}

TEST(QuorvaneStatusPackages, EntriesOfTheMoveOrCopyToFolderAction) {
  ProjectType project;
  project.id = 11;
  const QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
  const auto waiting = read(waitForApproved);
  const auto plain = read(QStringLiteral("<action type=\"MoveCopyFolder\" move=\"0\" setstatus=\"1\" statusid=\"3\"/>"));
  ASSERT_TRUE(waiting && plain);

  ModelServices services;
  File file;
  makeCandidate(file);
  file.project = &project;
  QString kind;
  const QString wait = actions::writePackageAction(*waiting, file, services, kind, time);
  // A wait GUID is made for the file: Quorvane names it in the status it sends.
  ASSERT_FALSE(file.extras().waitGuid.isNull());
  EXPECT_EQ(kind, QStringLiteral("WAIT"));
  // The whole entry is compared, with the GUID taken from the file because it is new on each run.
  // The 10 milliseconds of the time appear as 010.
  EXPECT_EQ(wait.toStdString(),
            QStringLiteral("<package filename=\"SPR12345.pdf\" name=\"/hot/In/\" guid=\"%1\">\n"
                           "<action name=\"WAIT\" waitstatus=\"3\" move=\"1\" />\n"
                           "<file hash=\"0123456789ABCDEF0123456789ABCDEF\" modified=\"2024-05-06_07-08-09-010\"/>\n"
                           "<info project_id=\"11\" itemcode=\"12345\" />\n"
                           "</package>\n")
                .arg(file.extras().waitGuid.toString())
                .toStdString());

  // With this flag set the same action writes a STATUS_RECEIPT in place of a WAIT entry.
  file.editExtras().statusCodeChange = QByteArray(1, '\1');
  // A package name, once set, replaces the file's own name in the filename attribute.
  file.editExtras().packageName = QStringLiteral("SPR999.pdf");
  // Without a known project the entry has no info element.
  file.project = &FlowModel::nullProject;
  kind = QStringLiteral("FILE");
  const QString receipt = actions::writePackageAction(*waiting, file, services, kind, time);
  EXPECT_EQ(kind, QStringLiteral("FILE"));  // the first entry's kind names the message
  EXPECT_TRUE(receipt.startsWith(QStringLiteral("<package filename=\"SPR999.pdf\" name=\"/hot/In/\" guid=\"")));
  EXPECT_TRUE(receipt.contains(QStringLiteral("<action name=\"STATUS_RECEIPT\" waitstatus=\"3\" />\n")));
  EXPECT_FALSE(receipt.contains(QStringLiteral("<info")));

  // A new file is used because the first one now carries a wait GUID, an activation flag and a
  // package name, which would change the entry.
  File reported;
  makeCandidate(reported);
  reported.name = QStringLiteral("a&b.pdf");
  kind.clear();
  const QString status = actions::writePackageAction(*plain, reported, services, kind, time);
  EXPECT_EQ(kind, QStringLiteral("STATUS"));
  // Writing the entry also marks the file, so the writer does more than return text. The package
  // of a plain status has no guid attribute, as the next check shows.
  EXPECT_TRUE(reported.extras().statusPackage);
  EXPECT_TRUE(status.startsWith(QStringLiteral("<package filename=\"a&amp;b.pdf\" name=\"/hot/In/\">\n"
                                               "<action name=\"STATUS\" />\n")));
}

TEST(QuorvaneStatusPackages, TheActionsAnswerTheQuorvaneDocuments) {
  const auto move = read(waitForApproved);
  const auto copy = read(QStringLiteral("<action type=\"MoveCopyFolder\" move=\"0\" waitstatusid=\"5\"/>"));
  const auto plain = read(QStringLiteral("<action type=\"MoveCopyFolder\" move=\"1\" setstatus=\"1\" statusid=\"3\"/>"));
  const auto upload = read(QStringLiteral("<action type=\"MoveCopyQuorvane\" move=\"1\"/>"));
  // The answer is the action's waitstatusid, whether it moves or copies. An action without that
  // attribute answers -1.
  EXPECT_EQ(move->quorvaneWaitStatus(), 3);
  EXPECT_EQ(copy->quorvaneWaitStatus(), 5);
  EXPECT_EQ(plain->quorvaneWaitStatus(), -1);
  EXPECT_EQ(upload->quorvaneWaitStatus(), -1);
  // A copy keeps the file at its action after the status arrived.
  EXPECT_FALSE(move->keepsFileAfterStatus());
  EXPECT_TRUE(copy->keepsFileAfterStatus());
  EXPECT_TRUE(plain->setsQuorvaneStatus());
  EXPECT_FALSE(move->setsQuorvaneStatus());
}
