// The distribution action in the real program: files land in the sub folders
// of their distribution type, zip archives are unpacked into the target (a
// hostile one is refused whole and goes to the fail folder), and round robin
// spreads files over its folders in turn.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "actions/ZipFixture.h"
#include "app/zip/ZipWriter.h"

#include "support/FtpFlowSettings.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::VandrelProcess;

using testsupport::serviceArguments;
const QByteArray zipTemplate = "extension=\"*.ZIP\" nopccheck=\"1\" pnall=\"1\"";

// The service home with the checks of distributed files.
class DistributeHome : public ServiceHome {
 public:
  // The folders `extra` are listed after the cases' hot folders (made only when `create`).
  void writeFlows(const std::vector<const CheckCase*>& cases, const QStringList& extra, bool create) const {
    QByteArray folders;
    int id = int(cases.size()) + 4;
    for (const QString& name : extra) {
      if (create) QDir().mkpath(path(name));
      folders += "<folder id=\"" + QByteArray::number(id++) + "\" name=\"" + path(name).toUtf8() + "/\"/>\n";
    }
    writeSettings(cases, {}, folders);
  }
  void dropZip(const char* flow, const QString& name, const actiontest::ZipEntries& entries) const {
    const QString staged = path(QStringLiteral("staging/") + name);
    ASSERT_TRUE(actiontest::makeZip(staged, entries));
    moveIn(staged, flow);
  }
  // Archives dropped into "in-Unzip" are unpacked into "unpacked/<name>".
  void writeUnzipFlow() const {
    const CheckCase unzip{"Unzip", zipTemplate, "",
                          "<action type=\"Prefix\" unzip=\"1\" createfolder=\"1\" distributetype=\"9\" "
                          "distributetext=\"{[a-z]+}\\.zip\" destinationfolderid=\"5\"/>",
                          {}};
    writeFlows({&unzip}, {QStringLiteral("unpacked")}, true);
  }
  bool arrives(const QString& relative) const {
    return eventually([&] { return QFileInfo::exists(path(relative)); });
  }
  bool failed(const QString& name) const {
    return eventually([&] { return filesIn(path(QStringLiteral("fail"))).contains(name); });
  }
};

TEST(DistributeService, FilesLandInTheSubFoldersOfTheirDistributionType) {
  DistributeHome home;
  const CheckCase mpress{"MPress", actiontest::noProjectCode, "",
                         "<action type=\"Prefix\" distributetype=\"1\" createfolder=\"1\" destinationfolderid=\"1\"/>", {}};
  const CheckCase atex{"Atex", actiontest::noProjectCode, "",
                       "<action type=\"Prefix\" distributetype=\"10\" createfolder=\"1\" destinationfolderid=\"1\"/>", {}};
  const CheckCase regex{"Regex", actiontest::noProjectCode, "",
                        "<action type=\"Prefix\" distributetype=\"9\" distributetext=\"{[a-z]+}_{[0-9]+}\" "
                        "createfolder=\"1\" destinationfolderid=\"1\"/>",
                        {}};
  const CheckCase missing{"Missing", actiontest::noProjectCode, "",
                          "<action type=\"Prefix\" distributetype=\"6\" destinationfolderid=\"1\"/>", {}};
  const CheckCase duplicate{"Duplicate", actiontest::noProjectCode, "",
                            "<action type=\"Prefix\" duplicatetype=\"1\" duplicatefrom=\"[\" duplicateto=\"]\" "
                            "duplicateseparator=\",\" destinationfolderid=\"1\"/>",
                            {}};
  const CheckCase discard{"Discard", actiontest::noProjectCode, "",
                          "<action type=\"Prefix\" noprefixfail=\"1\" destinationfolderid=\"1\"><prefixes useprefix=\"1\">"
                          "<prefix prefix=\"ZZ\" pnfrom=\"1\" pnto=\"2\" prefixfolder=\"1\"/></prefixes></action>",
                          {}};
  const CheckCase remote{"Remote", actiontest::noProjectCode, "",
                         "<action type=\"Prefix\" distributetype=\"11\" distributetext=\"sub\" duplicatetype=\"1\" "
                         "duplicatefrom=\"[\" duplicateto=\"]\" duplicateseparator=\",\" destinationfolderid=\"1\">"
                         "<prefixes useprefix=\"1\"><prefix prefix=\"AB\" pnfrom=\"1\" pnto=\"2\" prefixfolder=\"3\"/>"
                         "</prefixes></action>",
                         {}};
  home.writeFlows({&mpress, &atex, &regex, &missing, &duplicate, &discard, &remote}, {}, false);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("1234567.pdf"), "order", "MPress");
  home.drop(QStringLiteral("123456.pdf"), "short", "MPress");
  home.drop(QStringLiteral("12345608.pdf"), "atex", "Atex");
  home.drop(QStringLiteral("abc_12.pdf"), "regex", "Regex");
  home.drop(QStringLiteral("abc-12.pdf"), "no match", "Regex");
  home.drop(QStringLiteral("12345678.pdf"), "adbase", "Missing");
  home.drop(QStringLiteral("X[A,B].pdf"), "dup", "Duplicate");
  home.drop(QStringLiteral("AB.pdf"), "discard", "Discard");
  home.drop(QStringLiteral("AB[C].pdf"), "remote", "Remote");

  EXPECT_TRUE(home.arrives(QStringLiteral("out/7/6/1234567.pdf")));
  EXPECT_EQ(testsupport::readFile(home.path(QStringLiteral("out/7/6/1234567.pdf"))), QByteArray("order"));
  EXPECT_TRUE(home.arrives(QStringLiteral("out/8/12345608/12345608.pdf")));
  EXPECT_TRUE(home.arrives(QStringLiteral("out/abc12/abc_12.pdf")));
  EXPECT_TRUE(home.arrives(QStringLiteral("out/X[A].pdf")));
  EXPECT_TRUE(home.arrives(QStringLiteral("out/X[B].pdf")));
  EXPECT_EQ(testsupport::readFile(home.path(QStringLiteral("out/X[B].pdf"))), QByteArray("dup"));
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("out/X[A,B].pdf"))));
  EXPECT_TRUE(home.failed(QStringLiteral("123456.pdf")));
  EXPECT_TRUE(home.failed(QStringLiteral("abc-12.pdf")));
  EXPECT_TRUE(home.failed(QStringLiteral("12345678.pdf")));
  EXPECT_TRUE(home.failed(QStringLiteral("AB[C].pdf")));
  for (const QString& line :
       {QStringLiteral("Filename does not match mpress system - filename must be of the form 1234567.pdf"),
        QStringLiteral("File name does not match regular expression {[a-z]+}_{[0-9]+}"),
        QStringLiteral("Destination folder cannot be FTP if you are using duplicate or unzip function (folder /remote/sub/)"),
        QStringLiteral("Folder ") + home.path(QStringLiteral("out/78")) +
            QStringLiteral(" does not exist and create folder option is not turned on in action")}) {
    EXPECT_TRUE(home.userLogShows(line)) << line.toStdString();
  }
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("in-MPress"))).isEmpty());
  // A file no entry matches is consumed without delivery when that is no failure.
  EXPECT_TRUE(eventually([&] {
    return testsupport::readFile(home.path(QStringLiteral("finished.log")))
        .contains("Prefix distribution to\tNo prefix match file discarded");
  }));
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("out/AB.pdf"))));
  EXPECT_FALSE(filesIn(home.path(QStringLiteral("fail"))).contains(QStringLiteral("AB.pdf")));
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("TEMP"))).isEmpty(); }));
  EXPECT_TRUE(eventually([&] {
    return testsupport::readFile(home.path(QStringLiteral("finished.log")))
        .contains(("Prefix distribution to\t" + home.path(QStringLiteral("out/7/6/"))).toUtf8());
  }));
  ServiceHome::stop(vandrel);
}

TEST(DistributeService, ArchivesAreUnpackedIntoTheTargetAndHostileOnesRefusedWhole) {
  DistributeHome home;
  home.writeUnzipFlow();
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.dropZip("Unzip", QStringLiteral("evil.zip"), {{"fine.txt", "fine"}, {"../evil.txt", "evil"}});
  ASSERT_TRUE(home.failed(QStringLiteral("evil.zip"))) << home.userLog().toStdString();
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("unpacked/evil")))) << "a refused archive creates no folder";
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("unpacked/evil.txt"))));
  EXPECT_TRUE(home.userLogShows(QStringLiteral("Zip file entry ../evil.txt would be unpacked outside the target folder")));

  home.dropZip("Unzip", QStringLiteral("report.zip"),
               {{"report/", ""}, {"report/a.txt", "alpha"}, {"report/sub/b.txt", "beta"}, {"report/empty/", ""}});
  // The folders are made in archive order; the files appear together after them.
  EXPECT_TRUE(eventually([&] { return QFileInfo::exists(home.path(QStringLiteral("unpacked/report/sub/b.txt"))); }));
  EXPECT_TRUE(QFileInfo(home.path(QStringLiteral("unpacked/report/empty"))).isDir());
  EXPECT_EQ(testsupport::readFile(home.path(QStringLiteral("unpacked/report/a.txt"))), QByteArray("alpha"));
  EXPECT_EQ(testsupport::readFile(home.path(QStringLiteral("unpacked/report/sub/b.txt"))), QByteArray("beta"));
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("unpacked/report/report"))));
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("unpacked/report/report.zip"))));
  // The archive itself is gone: the moving action consumed its temporary copy.
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("TEMP"))).isEmpty(); }));
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("in-Unzip"))).isEmpty());
  ServiceHome::stop(vandrel);
}

TEST(DistributeService, ArchivesThatWouldUnpackPastTheirLimitsAreRefusedBeforeAnythingIsWritten) {
  DistributeHome home;
  home.writeUnzipFlow();
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")), "[Limits]\nmaxunzipmb=1\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // 32 entries on one stored MiB: 32 MiB out of a 1 MiB archive.
  testsupport::writeFile(home.path(QStringLiteral("staging/bomb.zip")),
                         actiontest::overlappingZip(QByteArray(1 << 20, '\0'), 32));
  // One honest item of 2 MiB, past the limit of 1 MiB.
  testsupport::writeFile(home.path(QStringLiteral("staging/large.zip")),
                         actiontest::overlappingZip(QByteArray(2 << 20, 'a'), 1));
  for (const char* name : {"bomb.zip", "large.zip"}) {
    home.moveIn(home.path(QStringLiteral("staging/") + QLatin1String(name)), "Unzip");
  }
  struct Refusal {
    const char* archive;
    const char* line;
  };
  const Refusal refusals[] = {{"bomb.zip", "is refused: its items share or overlap their data"},
                              {"large.zip", "would unpack to 2097152 bytes, more than the limit of 1048576 bytes"}};
  for (const Refusal& r : refusals) {
    EXPECT_TRUE(home.failed(QLatin1String(r.archive))) << r.archive << home.userLog().toStdString();
    EXPECT_TRUE(home.userLogShows(QLatin1String(r.line))) << r.archive << home.userLog().toStdString();
  }
  EXPECT_TRUE(QDir(home.path(QStringLiteral("unpacked"))).isEmpty());
  ServiceHome::stop(vandrel);
}

TEST(DistributeService, RoundRobinTakesTheFoldersInTurnAndStartsAfreshEachRun) {
  DistributeHome home;
  const CheckCase round{"Round", actiontest::noProjectCode, "",
                        "<action type=\"Prefix\" distributetype=\"5\" destinationfolderid=\"1\">"
                        "<prefixes useprefix=\"1\"><prefix prefix=\"\" prefixfolder=\"5\"/>"
                        "<prefix prefix=\"\" prefixfolder=\"6\"/><prefix prefix=\"\" prefixfolder=\"7\"/></prefixes>"
                        "</action>",
                        {}};
  const QStringList targets{QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2")};
  home.writeFlows({&round}, targets, true);
  const auto distribute = [&](const QString& name, const QString& expected) {
    home.drop(name, name.toUtf8(), "Round");
    EXPECT_TRUE(home.arrives(expected + u'/' + name)) << name.toStdString() << " in " << expected.toStdString();
  };
  {
    VandrelProcess vandrel(home.folder(), serviceArguments);
    distribute(QStringLiteral("a.pdf"), QStringLiteral("r1"));
    distribute(QStringLiteral("b.pdf"), QStringLiteral("r2"));
    distribute(QStringLiteral("c.pdf"), QStringLiteral("r0"));
    distribute(QStringLiteral("d.pdf"), QStringLiteral("r1"));
    ServiceHome::stop(vandrel);
  }
  VandrelProcess restarted(home.folder(), serviceArguments);
  distribute(QStringLiteral("e.pdf"), QStringLiteral("r1"));
  ServiceHome::stop(restarted);
  EXPECT_EQ(filesIn(home.path(QStringLiteral("r1"))), (QStringList{"a.pdf", "d.pdf", "e.pdf"}));
  EXPECT_EQ(filesIn(home.path(QStringLiteral("r0"))), QStringList{"c.pdf"});
}

TEST(DistributeService, FilesReachTheRemoteFoldersOfTheListThroughTheUploadWorkers) {
  DistributeHome home;
  for (const char* remote : {"ftp/east", "ftp/west"}) QDir().mkpath(home.path(QLatin1String(remote)));
  testsupport::PeerProcess ftp(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), home.path(QStringLiteral("ftp"))});
  // Round robin over a local folder and two folders on the FTP server, none
  // of them the action's own destination.
  const CheckCase round{"Round", actiontest::noProjectCode, "",
                        "<action type=\"Prefix\" distributetype=\"5\" destinationfolderid=\"1\">"
                        "<prefixes useprefix=\"1\"><prefix prefix=\"\" prefixfolder=\"5\"/>"
                        "<prefix prefix=\"\" prefixfolder=\"6\"/><prefix prefix=\"\" prefixfolder=\"7\"/></prefixes>"
                        "</action>",
                        {}};
  QDir().mkpath(home.path(QStringLiteral("r0")));
  home.writeSettings({&round}, {},
                     "<folder id=\"5\" name=\"" + home.path(QStringLiteral("r0")).toUtf8() + "/\"/>\n"
                     "<folder id=\"6\" " + testsupport::localFtpFolder(ftp.port(), "/east/") + "/>\n"
                     "<folder id=\"7\" " + testsupport::localFtpFolder(ftp.port(), "/west/") + "/>\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
    home.drop(QLatin1String(name), name, "Round");
    // One at a time: the turn is taken when the file is distributed.
    ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("in-Round"))).isEmpty(); }));
  }
  EXPECT_TRUE(home.arrives(QStringLiteral("ftp/east/a.pdf"))) << home.userLog().toStdString();
  EXPECT_TRUE(home.arrives(QStringLiteral("ftp/west/b.pdf"))) << home.userLog().toStdString();
  EXPECT_TRUE(home.arrives(QStringLiteral("r0/c.pdf")));
  // The server shows the file while the upload is still writing it.
  EXPECT_TRUE(eventually([&] { return testsupport::readFile(home.path(QStringLiteral("ftp/west/b.pdf"))) == "b.pdf"; }));
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  ServiceHome::stop(vandrel);
}

// One copy per project that holds the file's item code; an item code the
// stored list lacks waits for it, or goes to the alternative destination.
TEST(DistributeService, AFileIsCopiedOncePerProjectOfItsItemCode) {
  DistributeHome home;
  const QByteArray itemCode = "extension=\"*.PDF\" nopccheck=\"1\" pnfrom=\"0\" pnto=\"3\"";
  const QByteArray byProject = "<action type=\"Prefix\" duplicatetype=\"2\" duplicateto=\".\" insertleft=\"1\" "
                               "duplicateseparator=\"_\" destinationfolderid=\"1\" ";
  const CheckCase waits{"Waits", itemCode, "", byProject + "/>", {}};
  const CheckCase diverts{"Diverts", itemCode, "", byProject + "altdestinationfolderid=\"2\"/>", {}};
  home.writeSettings({&waits, &diverts}, "itemcodeunique=\"0\"");
  const QByteArray now = QByteArray::number(QDateTime::currentSecsSinceEpoch());
  testsupport::writeFile(home.path(QStringLiteral("DB files/itemCodes.dat")),
                         "0007\tPAG\t-1\t" + now + "\r\n0007\tSPR\t-1\t" + now + "\r\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("0007.pdf"), "%PDF-0007", "Waits");
  home.drop(QStringLiteral("0009.pdf"), "%PDF-0009", "Waits");
  home.drop(QStringLiteral("0010.pdf"), "%PDF-0010", "Diverts");
  // The copies' temporary names count as files until they are renamed.
  const QStringList copies{QStringLiteral("0007_PAG.pdf"), QStringLiteral("0007_SPR.pdf")};
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))) == copies; }))
      << filesIn(home.path(QStringLiteral("out"))).join(u' ').toStdString() << "\n" << home.userLog().toStdString();
  EXPECT_EQ(testsupport::readFile(home.path(QStringLiteral("out/0007_SPR.pdf"))), "%PDF-0007");
  EXPECT_TRUE(home.arrives(QStringLiteral("notify/0010.pdf"))) << home.userLog().toStdString();
  EXPECT_TRUE(eventually([&] { return home.trace().contains(QStringLiteral("APrefix::doaction itemcode 0009 not found in db")); }));
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  ServiceHome::stop(vandrel);
}

// A file queued for its upload to the folder the distribution chose, when
// the program stops, is uploaded there after the restart, not to the
// action's own destination.
TEST(DistributeService, AQueuedUploadKeepsTheFolderTheDistributionChoseThroughARestart) {
  DistributeHome home;
  QDir().mkpath(home.path(QStringLiteral("ftp/east")));
  // Slow enough that the second file still waits for the one upload worker at the stop.
  testsupport::PeerProcess ftp(QStringLiteral("ftp_peer.py"),
                               {QStringLiteral("--root"), home.path(QStringLiteral("ftp")), QStringLiteral("--slow"),
                                QStringLiteral("20000")});
  const CheckCase distribute{"Dist", actiontest::noProjectCode, "",
                             "<action type=\"Prefix\" distributetype=\"5\" destinationfolderid=\"1\">"
                             "<prefixes useprefix=\"1\"><prefix prefix=\"\" prefixfolder=\"5\"/>"
                             "<prefix prefix=\"\" prefixfolder=\"5\"/></prefixes></action>",
                             {}};
  home.writeSettings({&distribute}, "uploadthreads=\"1\"",
                     "<folder id=\"5\" " + testsupport::localFtpFolder(ftp.port(), "/east/") + "/>\n");
  const QByteArray large(100'000, 'x');  // five seconds on this server
  {
    VandrelProcess vandrel(home.folder(), serviceArguments);
    home.drop(QStringLiteral("job1.pdf"), large, "Dist");
    ASSERT_TRUE(home.arrives(QStringLiteral("ftp/east/job1.pdf"))) << home.userLog().toStdString();
    home.drop(QStringLiteral("job2.pdf"), "%PDF-job2", "Dist");
    ASSERT_TRUE(eventually([&] { return home.trace().contains(QStringLiteral("in-Dist/job2.pdf")) &&
                                        home.trace().contains(QStringLiteral("/east/job2.pdf")); }))
        << home.trace().right(3000).toStdString();
    ServiceHome::stop(vandrel);
  }
  const QByteArray saved = testsupport::readFile(home.path(QStringLiteral("DB files/files.xml")));
  ASSERT_TRUE(saved.contains("uploadtarget=\"ftp://127.0.0.1:" + QByteArray::number(ftp.port()) + "/east/\""))
      << saved.constData() << home.userLog().toStdString() << home.trace().right(4000).toStdString();

  VandrelProcess vandrel(home.folder(), serviceArguments);
  EXPECT_TRUE(eventually([&] { return testsupport::readFile(home.path(QStringLiteral("ftp/east/job2.pdf"))) == "%PDF-job2"; },
                         60'000))
      << home.userLog().toStdString();
  // The upload the stop broke off left its part on the server, which the
  // overwrite rule forbids replacing; the upload journal knows it as the
  // file's own, so the upload is resumed there instead of failing.
  EXPECT_TRUE(eventually([&] { return testsupport::readFile(home.path(QStringLiteral("ftp/east/job1.pdf"))) == large; },
                         60'000))
      << home.userLog().toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty()) << home.userLog().toStdString();
  EXPECT_EQ(home.userLog().count(QStringLiteral("error in upload")), 0) << home.userLog().toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  ServiceHome::stop(vandrel);
}

// Into a base folder that mirrors a source tree, a file follows its own sub
// folder only once the mirror made it there; it waits until then, and fails
// when its own sub folder is gone.
TEST(DistributeService, TheSourceStructureWaitsForTheMirroredFolderOfItsFile) {
  DistributeHome home;
  const CheckCase source{"Source", actiontest::noProjectCode, "recursive=\"1\"",
                         "<action type=\"Prefix\" distributetype=\"7\" destinationfolderid=\"5\"/>", {}};
  // The base folder is a hot folder of its own, for files nobody sends here.
  const CheckCase mirrored{"Target", "extension=\"*.TIF\" nopccheck=\"1\" pnall=\"1\"", "recursive=\"1\" mirror=\"1\"",
                           "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&source, &mirrored}, "retrytime=\"300\" minretries=\"1000\"");
  QDir().mkpath(home.path(QStringLiteral("in-Target/A")));
  VandrelProcess vandrel(home.folder(), serviceArguments);
  const auto dropInto = [&](const char* sub, const char* name) {
    const QString staged = home.path(QStringLiteral("staging/") + QLatin1String(sub));
    testsupport::writeFile(staged + u'/' + QLatin1String(name), QByteArray("%PDF-") + name);
    ASSERT_TRUE(QDir().rename(staged, home.path(QStringLiteral("in-Source/") + QLatin1String(sub))));
  };
  dropInto("A", "x.pdf");
  EXPECT_TRUE(home.arrives(QStringLiteral("in-Target/A/x.pdf"))) << home.userLog().toStdString();

  dropInto("B", "y.pdf");
  EXPECT_TRUE(eventually([&] { return home.trace().contains(QStringLiteral("Waiting for mirror function to create target folder ") +
                                                            home.path(QStringLiteral("in-Target/B"))); }))
      << home.trace().right(3000).toStdString();
  QDir().mkpath(home.path(QStringLiteral("in-Target/B")));
  EXPECT_TRUE(home.arrives(QStringLiteral("in-Target/B/y.pdf"))) << home.userLog().toStdString();

  dropInto("C", "z.pdf");
  EXPECT_TRUE(eventually([&] { return home.trace().contains(QStringLiteral("Waiting for mirror function to create target folder ") +
                                                            home.path(QStringLiteral("in-Target/C"))); }));
  ASSERT_TRUE(QDir(home.path(QStringLiteral("in-Source/C"))).removeRecursively());
  EXPECT_TRUE(home.failed(QStringLiteral("z.pdf"))) << home.userLog().toStdString();
  EXPECT_TRUE(home.userLogShows(QStringLiteral("Originating subfolder has been deleted ") + home.path(QStringLiteral("in-Source/C/"))));
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  ServiceHome::stop(vandrel);
}

// The service is killed (SIGKILL) while it unpacks an archive, several
// times, then runs to the end: every entry arrives exactly once (a second
// copy would take a versioned name) and nothing stays hidden.
TEST(DistributeService, EntriesOfAnArchiveArriveExactlyOnceAcrossHardKills) {
  DistributeHome home;
  const CheckCase unzip{"Unzip", zipTemplate, "",
                        "<action type=\"Prefix\" unzip=\"1\" createfolder=\"1\" distributetype=\"9\" overwrite=\"5\" "
                        "distributetext=\"{[a-z]+}\\.zip\" destinationfolderid=\"5\"/>",
                        {}};
  home.writeFlows({&unzip}, {QStringLiteral("unpacked")}, true);
  // Entries large enough that a kill finds the unpacking under way.
  constexpr int entryCount = 120;
  const QString staging = home.path(QStringLiteral("staging/"));
  QDir().mkpath(staging + QStringLiteral("entries"));
  const auto archive = zip::ZipWriter::create(staging + QStringLiteral("pack.zip"), 0644);
  ASSERT_TRUE(archive);
  for (int i = 1; i <= entryCount; ++i) {
    const QString name = QStringLiteral("e%1.bin").arg(i, 3, 10, QLatin1Char('0'));
    testsupport::writeFile(staging + QStringLiteral("entries/") + name, testsupport::randomBytes(300'000, quint32(i)));
    ASSERT_EQ(archive->add(name, staging + QStringLiteral("entries/") + name), zip::ok);
  }
  ASSERT_EQ(archive->close(), zip::ok);
  auto vandrel = std::make_unique<VandrelProcess>(home.folder(), serviceArguments);
  home.moveIn(staging + QStringLiteral("pack.zip"), "Unzip");
  // Each kill falls while entries are written: the unpacking of this run has begun.
  for (int kill = 0; kill < 3; ++kill) {
    const QString writing = QStringLiteral("unzip e%1.bin to").arg(10 + 30 * kill, 3, 10, QLatin1Char('0'));
    const qsizetype before = home.trace().count(writing);
    ASSERT_TRUE(eventually([&] { return home.trace().count(writing) > before; }, 60'000)) << kill;
    vandrel->kill();
    vandrel->waitForExit();
    vandrel = std::make_unique<VandrelProcess>(home.folder(), serviceArguments);
  }
  const QString unpacked = home.path(QStringLiteral("unpacked/pack/"));
  ASSERT_TRUE(eventually([&] {
    return filesIn(unpacked).size() >= entryCount && filesIn(home.path(QStringLiteral("TEMP"))).isEmpty() &&
           filesIn(home.path(QStringLiteral("in-Unzip"))).isEmpty();
  }, 120'000)) << filesIn(unpacked).size() << home.userLog().toStdString();
  ServiceHome::stop(*vandrel);
  QStringList expected;
  for (int i = 1; i <= entryCount; ++i) expected << QStringLiteral("e%1.bin").arg(i, 3, 10, QLatin1Char('0'));
  EXPECT_EQ(filesIn(unpacked).join(u' ').toStdString(), expected.join(u' ').toStdString());
  EXPECT_EQ(testsupport::readFile(unpacked + QStringLiteral("e077.bin")), testsupport::randomBytes(300'000, 77));
  const QStringList hidden = testsupport::hiddenTemporaryFilesBelow(home.folder());
  EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
}

}  // namespace
