// The pieces of the distribution: sub folders per distribution type, the gate
// that keeps sub folders below the target, the round-robin order, the sub
// folder nodes, the entry paths of an unpacked archive and the unpacking
// itself on real zip files.
#include "actions/ZipFixture.h"

#include "actions/distribute/DistributeSubFolder.h"
#include "actions/distribute/DistributeTargets.h"
#include "actions/UnpackArchive.h"
#include "app/CWException.h"
#include "model/flow/FolderNode.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace actions;

// The text of the failure `run` throws; "<none>" when it throws nothing.
template <class Run>
QString failure(Run run, bool* keep = nullptr) {
  try {
    run();
  } catch (const CWException& e) {
    // `keep` is written only when a CWException arrives, so a caller has to preset it to the value
    // it does not expect; otherwise a run that throws nothing would leave the check passing.
    // Exceptions of other types pass through and fail the test by themselves.
    if (keep) *keep = e.failNow();
    return e.message();
  }
  // A marker rather than an empty string keeps "threw nothing" apart from a failure whose message
  // is empty.
  return QStringLiteral("<none>");
}

// The path the failure `run` throws carries; "<none>" when it throws nothing.
template <class Run>
QString failedPath(Run run) {
  try {
    run();
  } catch (const CWException& e) {
    // Only the path is looked at here; a failure that carries no path gives an empty string, which
    // still differs from the marker below.
    return e.path();
  }
  return QStringLiteral("<none>");
}

// One column serves both outcomes, because the test reduces a call to one string: the folder it
// returned or the text it threw.
struct OrderCase {
  int type;
  const char* name;
  const char* expected;  // the sub folder, or the failure text
};

// With MPress, 1234567 gives its last digit and then the one before it, "7/6/", with or without an
// extension. AdBase uses the last two digits as one folder. Atex Enterprise adds the whole number
// below that, and its two digits lose a leading zero: 12345608 goes to "8/", not "08/". A wrong
// length and a character that is not a digit give different texts.
const OrderCase orderCases[] = {
    {distributeMPress, "1234567.pdf", "7/6/"},
    {distributeMPress, "1234567", "7/6/"},
    {distributeMPress, "123456.pdf", "Filename does not match mpress system - filename must be of the form 1234567.pdf"},
    {distributeMPress, "12345a7.pdf", "Filename does not match mpress system the order number should be a number"},
    {distributeAdBase, "12345678.pdf", "78/"},
    {distributeAdBase, "1234567.pdf", "Filename does not match AdBase system - filename must be of the form 12345678.pdf"},
    {distributeAdBase, "1234567x.pdf", "Filename does not match AdBase system the order number should be a number"},
    {distributeAtexEnterprise, "12345678.pdf", "78/12345678/"},
    {distributeAtexEnterprise, "12345608.pdf", "8/12345608/"},
    {distributeAtexEnterprise, "123456789.pdf",
     "Filename does not match Atex Enterprise system - filename must be of the form 12345678.pdf"},
    {distributeAtexEnterprise, "x2345678.pdf",
     "Filename does not match Atex Enterprise system the order number should be a number"},
};

TEST(DistributeSubFolder, OrderNumberSystemsGiveTheirFoldersOrTheirTexts) {
  for (const OrderCase& c : orderCases) {
    QString folder;
    bool keep = false;
    // The folder leaves the lambda by reference, so it stays empty when the call throws and the
    // failure text is compared instead.
    const QString failed = failure([&] { folder = orderNumberSubFolder(c.type, QString::fromLatin1(c.name)); }, &keep);
    const QString got = failed == QStringLiteral("<none>") ? folder : failed;
    EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.type << " " << c.name;
    // `keep` started as false, so this also shows that the exception set the flag.
    if (failed != QStringLiteral("<none>")) {
      EXPECT_TRUE(keep) << "a wrong name fails the file: " << c.name;
    }
  }
}

// Braces mark the groups in this dialect. For abc_12.pdf the groups are "abc" and "12", and the
// underscore between them is dropped because it lies outside both. ABC matches [a-z]+ as well, yet
// keeps its capitals in the result. A name that does not match and a pattern that does not parse
// both throw, each with its own text.
TEST(DistributeSubFolder, RegularExpressionGroupsAreJoinedInOrder) {
  EXPECT_EQ(regexGroupsSubFolder(QStringLiteral("{[a-z]+}_{[0-9]+}"), QStringLiteral("abc_12.pdf")), QStringLiteral("abc12"));
  EXPECT_EQ(regexGroupsSubFolder(QStringLiteral("{[a-z]+}_{[0-9]+}"), QStringLiteral("ABC_12.pdf")), QStringLiteral("ABC12"));
  EXPECT_EQ(failure([] { regexGroupsSubFolder(QStringLiteral("{[a-z]+}_"), QStringLiteral("123.pdf")); }),
            QStringLiteral("File name does not match regular expression {[a-z]+}_"));
  EXPECT_EQ(failure([] { regexGroupsSubFolder(QStringLiteral("{[a-z"), QStringLiteral("abc.pdf")); }),
            QStringLiteral("Could not parse regular expression {[a-z"));
}

// The hot folder may be given with or without its closing slash. A file directly in it, or one
// from somewhere else altogether, gives an empty sub folder and not a failure.
TEST(DistributeSubFolder, SourceStructureIsTheFoldersBelowTheHotFolder) {
  EXPECT_EQ(sourceStructureSubFolder(QStringLiteral("/hot/a/b/"), QStringLiteral("/hot/")), QStringLiteral("a/b/"));
  EXPECT_EQ(sourceStructureSubFolder(QStringLiteral("/hot/"), QStringLiteral("/hot")), QString());
  EXPECT_EQ(sourceStructureSubFolder(QStringLiteral("/elsewhere/a/"), QStringLiteral("/hot/")), QString());
}

// A null `expected` has to stay distinct from "", since an empty sub folder is a valid result that
// means the target itself.
struct GateCase {
  const char* text;
  SubFolderForm form;
  const char* expected;  // nullptr: refused
};

// A plain name is a single level, so a separator inside it is refused, while one trailing
// backslash is dropped. Levels may be separated by either slash and come out with forward slashes
// and a closing one. Refused there are a leading separator, an empty level as in a//b, and "..":
// in a\..\..\b the second ".." would climb above the target.
const GateCase gateCases[] = {
    {"", SubFolderForm::plainName, ""},
    {"P123", SubFolderForm::plainName, "P123/"},
    {"P123\\", SubFolderForm::plainName, "P123/"},
    {"a/b", SubFolderForm::plainName, nullptr},
    {"a\\b", SubFolderForm::plainName, nullptr},
    {"..", SubFolderForm::plainName, nullptr},
    {".", SubFolderForm::plainName, nullptr},
    {"7\\6\\", SubFolderForm::levels, "7/6/"},
    {"2024/05", SubFolderForm::levels, "2024/05/"},
    {"a\\..\\..\\b", SubFolderForm::levels, nullptr},
    {"../b", SubFolderForm::levels, nullptr},
    {"/etc/", SubFolderForm::levels, nullptr},
    {"\\etc", SubFolderForm::levels, nullptr},
    {"a//b", SubFolderForm::levels, nullptr},
};

TEST(DistributeSubFolder, SubFoldersNeverLeaveTheTarget) {
  for (const GateCase& c : gateCases) {
    QString folder;
    bool keep = false;
    const QString failed =
        failure([&] { folder = checkedSubFolder(QString::fromLatin1(c.text), c.form, QStringLiteral("f.pdf")); }, &keep);
    if (c.expected) {
      EXPECT_EQ(failed, QStringLiteral("<none>")) << c.text;
      EXPECT_EQ(folder, QString::fromLatin1(c.expected)) << c.text;
    } else {
      EXPECT_NE(failed, QStringLiteral("<none>")) << c.text;
      // The gate gets the file name only for its message, so whoever reads the failure can tell
      // which file it was.
      EXPECT_TRUE(failed.contains(QStringLiteral("f.pdf"))) << failed.toStdString();
      EXPECT_TRUE(keep) << c.text;
    }
  }
}

// Ownership stays in `folders`; the entries only get the bare addresses, so `folders` must outlive
// them. Holding the nodes by unique_ptr keeps those addresses valid when a later call makes the
// vector grow.
std::vector<prefixStruct> roundRobinEntries(std::vector<std::unique_ptr<FolderNode>>& folders, std::vector<bool> active) {
  std::vector<prefixStruct> entries;
  for (bool on : active) {
    folders.push_back(std::make_unique<FolderNode>());
    folders.back()->settings.deactivated = !on;
    entries.emplace_back();
    entries.back().folder = folders.back().get();
  }
  return entries;
}

// The turn starts at index 1, not 0, and wraps after the last entry: 1, 2, 0, 1.
TEST(DistributeTargets, RoundRobinTakesTheNextActiveFolderInTurn) {
  std::vector<std::unique_ptr<FolderNode>> folders;
  DistributeTargets fresh;
  const auto three = roundRobinEntries(folders, {true, true, true});
  std::vector<std::size_t> order;
  for (int i = 0; i < 4; ++i) order.push_back(fresh.nextRoundRobin(three));
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 2, 0, 1}));

  DistributeTargets onlyLast;
  const auto one = roundRobinEntries(folders, {false, false, true});
  // Indexes 0 and 1 are skipped as deactivated. The second call has to go all the way round and
  // may land on the same entry again.
  EXPECT_EQ(onlyLast.nextRoundRobin(one), 2u);
  EXPECT_EQ(onlyLast.nextRoundRobin(one), 2u);

  DistributeTargets none;
  const auto off = roundRobinEntries(folders, {false, false, false});
  // Preset to true because this failure is expected to clear it.
  bool keep = true;
  EXPECT_EQ(failure([&] { none.nextRoundRobin(off); }, &keep), QStringLiteral("All target folders have been deactivated"));
  EXPECT_FALSE(keep) << "the file goes to its retry path";
  // An empty list is a different failure from a list whose folders are all switched off: it fails
  // the file at once, as waiting for a folder to be activated could not help.
  EXPECT_EQ(failure([&] { none.nextRoundRobin({}); }, &keep),
            QStringLiteral("Round robin distribution has no target folders in its prefix list"));
  EXPECT_TRUE(keep);

  // A copy of the action's settings starts afresh.
  DistributeTargets copied(fresh);
  // `fresh` last gave index 1, so a copy that took over its position would answer 2 here.
  EXPECT_EQ(copied.nextRoundRobin(three), 1u);
}

TEST(DistributeTargets, SubFolderNodesAreSharedAndOutliveOneCheckAfterTheirLastUse) {
  FolderNode base;
  base.name = QStringLiteral("/srv/out/");
  base.settings.writethrough = true;
  DistributeTargets targets;
  FolderNode& first = targets.subFolder(base, QStringLiteral("7/6/"));
  EXPECT_EQ(first.path(), QStringLiteral("/srv/out/7/6/"));
  EXPECT_TRUE(first.settings.writethrough) << "a node carries its base folder's settings";
  // Comparing addresses shows that the same node is handed out again, not an equal second one.
  EXPECT_EQ(&targets.subFolder(base, QStringLiteral("7/6/")), &first);
  targets.subFolder(base, QStringLiteral("8/"));
  EXPECT_EQ(targets.nodeCount(), 2u);
  // Both nodes were asked for since they were made, so this check keeps them and only starts a new
  // period of use.
  targets.clear(false);
  EXPECT_EQ(targets.nodeCount(), 2u);
  targets.subFolder(base, QStringLiteral("8/"));
  // Only "8/" was asked for since the previous check, so the node of "7/6/" goes. `first` refers
  // to that node and must not be used from here on.
  targets.clear(false);
  EXPECT_EQ(targets.nodeCount(), 1u);
  // With true the nodes go regardless of recent use; "8/" had survived the check just before.
  targets.clear(true);
  EXPECT_EQ(targets.nodeCount(), 0u);

  // For an FTP folder the path is built on `ftpfolder`; `name` holds the server and does not
  // appear in it.
  FolderNode ftp;
  ftp.name = QStringLiteral("ftp.example.net");
  ftp.settings.ftpServer = true;
  ftp.settings.ftpfolder = QStringLiteral("/remote/");
  EXPECT_EQ(targets.subFolder(ftp, QStringLiteral("a/b/")).path(), QStringLiteral("/remote/a/b/"));
}

// An entry that cleans down to nothing still shows up as "" in `expected`, so only a list without
// elements stands for a refusal.
struct EntryCase {
  const char* name;
  QStringList entries;
  QStringList expected;  // empty: refused
};

// The archive's own folder is stripped whatever its case, and another folder beside it does not
// prevent that, but a leading file at the top level does. The folder entry itself becomes "".
// Backslashes turn into slashes, and : ? | < > " * each into an underscore, so g<h>"i".txt gives
// g_h__i_.txt. One entry that climbs out or is absolute refuses the whole list, even after a good
// one.
const EntryCase entryCases[] = {
    {"report.zip", {"report/", "report/a.txt", "report/sub/b.txt"}, {"", "a.txt", "sub/b.txt"}},
    {"Report.ZIP", {"REPORT/a.txt", "other/c.txt"}, {"a.txt", "other/c.txt"}},
    {"report.zip", {"a.txt", "report/b.txt"}, {"a.txt", "report/b.txt"}},
    {"report", {"report/a.txt"}, {"a.txt"}},
    {"x.zip", {"a:b?.txt", "d\\e|f.txt", "g<h>\"i\".txt", "j*/"}, {"a_b_.txt", "d/e_f.txt", "g_h__i_.txt", "j_/"}},
    {"x.zip", {"./a.txt", "b//c.txt"}, {"a.txt", "b/c.txt"}},
    {"x.zip", {"ok.txt", "../evil.txt"}, {}},
    {"x.zip", {"ok.txt", "a\\..\\..\\evil.txt"}, {}},
    {"x.zip", {"/etc/evil"}, {}},
};

TEST(UnpackArchive, EntryPathsAreCleanedAndStrippedOfTheArchivesOwnFolder) {
  for (const EntryCase& c : entryCases) {
    std::vector<UnpackedEntry> entries;
    const QString failed = failure([&] { entries = unpackedEntries(c.entries, QString::fromLatin1(c.name)); });
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(failed.contains(QStringLiteral("would be unpacked outside the target folder"))) << failed.toStdString();
      // `entries` was never assigned when the call threw, so there are no paths to compare.
      continue;
    }
    QStringList paths;
    for (const UnpackedEntry& entry : entries) paths << entry.path;
    EXPECT_EQ(paths, c.expected) << c.entries.join(u' ').toStdString();
  }
}

// Each test gets its own program folder with an empty target in it. Archives lie beside the
// target, not inside, so listing the target shows only what was unpacked.
class Unpacking : public ::testing::Test {
 protected:
  Unpacking() { QDir().mkpath(target()); }
  QString target() const { return folder.file(QStringLiteral("target/")); }
  QString archive(const QString& name, const actiontest::ZipEntries& entries) const {
    const QString path = folder.file(name);
    // EXPECT and not ASSERT, because the fatal form returns without a value and does not compile
    // in a function that returns a QString.
    EXPECT_TRUE(actiontest::makeZip(path, entries));
    return path;
  }
  UnpackRequest request(const QString& path, OverwriteMode overwrite = OverwriteMode::overwrite) const {
    // The values are matched to the fields by position, so reordering the fields of UnpackRequest
    // would change the meaning of this line.
    return {path, QFileInfo(path).fileName(), target(), {overwrite, QStringLiteral("-$version")}, {}, {}};
  }
  testsupport::ProgramFolder folder;
};

TEST_F(Unpacking, WritesEntriesBelowTheTargetWithTheirFolders) {
  // The archive is named after its top folder, so "report/" is stripped and a.txt ends up directly
  // in the target.
  const QString path = archive(QStringLiteral("report.zip"), {{"report/", ""},
                                                              {"report/a.txt", "alpha"},
                                                              {"report/empty/", ""},
                                                              {"report/sub/b.txt", "beta"}});
  unpackArchive(request(path), true);
  EXPECT_EQ(testsupport::readFile(target() + "a.txt"), QByteArray("alpha"));
  EXPECT_EQ(testsupport::readFile(target() + "sub/b.txt"), QByteArray("beta"));
  // A folder entry creates its folder even when no file lies in it.
  EXPECT_TRUE(QFileInfo(target() + "empty").isDir());
  EXPECT_FALSE(QFileInfo::exists(target() + "report"));
  // No temporary names are left behind.
  EXPECT_EQ(QDir(target()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"a.txt", "empty", "sub"}));
  // The time comes from the archive entry; a file stamped when it was unpacked would show the
  // current time. Comparing to the minute leaves out the seconds, which zip stores in steps of
  // two.
  EXPECT_EQ(QFileInfo(target() + "a.txt").lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm")),
            QStringLiteral("2024-05-06 07:08"));
}

TEST_F(Unpacking, AHostileEntryRefusesTheWholeArchive) {
  // The good entry comes first on purpose for this check: if paths were only examined while
  // writing, fine.txt would already be in the target when the second entry fails.
  const QString path = archive(QStringLiteral("evil.zip"), {{"fine.txt", "fine"}, {"../evil.txt", "evil"}});
  bool keep = false;
  const QString failed = failure([&] { unpackArchive(request(path), true); }, &keep);
  EXPECT_EQ(failed, QStringLiteral("Zip file entry ../evil.txt would be unpacked outside the target folder"));
  EXPECT_TRUE(keep);
  EXPECT_TRUE(testsupport::filesIn(target()).isEmpty());
  // From target/ the path ../evil.txt leads to the folder that holds the target, so that is where
  // a stray file would appear.
  EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("evil.txt"))));
}

TEST_F(Unpacking, BrokenArchivesAndExistingFilesFollowTheRules) {
  const QString broken = folder.file(QStringLiteral("broken.zip"));
  testsupport::writeFile(broken, "not a zip at all");
  // Only the start is compared, since the text in the brackets is detail about the particular
  // error.
  EXPECT_TRUE(failure([&] { unpackArchive(request(broken), false); })
                  .startsWith(QStringLiteral("Could not open zip file it is probably corrupt (")));

  const QString path = archive(QStringLiteral("one.zip"), {{"a.txt", "new"}});
  testsupport::writeFile(target() + "a.txt", "old");
  bool keep = false;
  // The refusing mode has to run before the overwriting one, while the file still holds "old"; the
  // next line then proves that the failed attempt left it alone.
  EXPECT_TRUE(failure([&] { unpackArchive(request(path, OverwriteMode::fail), true); }, &keep).startsWith(QStringLiteral("Error 20:")));
  EXPECT_EQ(testsupport::readFile(target() + "a.txt"), QByteArray("old"));
  unpackArchive(request(path, OverwriteMode::overwrite), true);
  EXPECT_EQ(testsupport::readFile(target() + "a.txt"), QByteArray("new"));

  UnpackRequest stopped = request(path);
  // `keepGoing` is asked during unpacking, and false ends it with an exception, not a quiet
  // return. The flag stays false because a restart does not count against the file.
  stopped.keepGoing = [] { return false; };
  EXPECT_EQ(failure([&] { unpackArchive(stopped, true); }, &keep), QStringLiteral("Action restarting"));
  EXPECT_FALSE(keep);
}

TEST_F(Unpacking, FailuresNameTheFileTheyConcern) {
  const QString broken = folder.file(QStringLiteral("broken.zip"));
  testsupport::writeFile(broken, "not a zip at all");
  // When the archive cannot be opened, the path is that of the archive itself.
  EXPECT_EQ(failedPath([&] { unpackArchive(request(broken), false); }), broken);

  const QString path = archive(QStringLiteral("one.zip"), {{"a.txt", "new"}});
  testsupport::writeFile(target() + "a.txt", "old");
  // When a file is in the way, the path is that of the existing file in the target, not the
  // archive.
  EXPECT_EQ(failedPath([&] { unpackArchive(request(path, OverwriteMode::fail), true); }), target() + "a.txt");

  UnpackRequest unwritable = request(path);
  // This folder is never created, so the failure names the target folder and not the entry that
  // was to go there.
  unwritable.targetFolder = folder.file(QStringLiteral("missing/"));
  EXPECT_EQ(failedPath([&] { unpackArchive(unwritable, true); }), unwritable.targetFolder);
}

}  // namespace
