// The activation files of the Activate Files tool: named after their source
// (name.xml, name_002.xml, ...), never replacing another file, reused when
// they hold the same activation, and taken in by the Import action of the
// type "Activation XML" in the real program.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "actions/import/ActivationFileWriter.h"
#include "actions/import/ActivationScan.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;

// Three sources called page.one.pdf in different folders compete for one activation name. Just the
// last extension is dropped, so the stem stays page.one; the first source takes the bare name and
// the second starts counting at _002.
TEST(ActivationFiles, SameNamedSourcesGetNumberedNamesAndAnOtherFileStays) {
  testsupport::ProgramFolder folder;
  const QString target = folder.file(QStringLiteral("hot"));
  QDir().mkpath(target);
  // This foreign file stands alone until other.xml joins it further down. Together they block the
  // first two names for the source /x/other, which is why that write has to end at other_003.xml.
  testsupport::writeFile(folder.file(QStringLiteral("hot/other_002.xml")), "not ours");
  QStringList written;
  for (const char* source : {"/jobs/a/page.one.pdf", "/jobs/b/page.one.pdf", "/jobs/c/page.one.pdf"}) {
    QString error;
    const std::optional<QString> file = actions::writeActivationFile(target, QString::fromUtf8(source), &error);
    // Ends the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(file) << error.toStdString();
    written << QFileInfo(*file).fileName();
  }
  EXPECT_EQ(written, (QStringList{"page.one.xml", "page.one_002.xml", "page.one_003.xml"}));
  EXPECT_EQ(readFile(target + QStringLiteral("/page.one_002.xml")),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vandrel_activation path=\"/jobs/b/page.one.pdf\"/>\n"));
  // The same activation again is the file already there.
  EXPECT_EQ(actions::writeActivationFile(target, QStringLiteral("/jobs/b/page.one.pdf"), nullptr),
            target + QStringLiteral("/page.one_002.xml"));
  testsupport::writeFile(folder.file(QStringLiteral("hot/other.xml")), "not ours either");
  EXPECT_EQ(actions::writeActivationFile(target, QStringLiteral("/x/other"), nullptr), target + QStringLiteral("/other_003.xml"));
  EXPECT_EQ(readFile(folder.file(QStringLiteral("hot/other_002.xml"))), QByteArray("not ours"));
  // The path goes into a double-quoted XML attribute, so quotes, ampersands and angle brackets in
  // a file name must come out as entities or the activation could not be parsed again.
  const QByteArray quoted = actions::activationContent(QStringLiteral("/a/\"b\" & <c>.pdf"));
  EXPECT_TRUE(quoted.contains("path=\"/a/&quot;b&quot; &amp; &lt;c&gt;.pdf\"")) << quoted.constData();
  QString error;
  // A missing target folder is not created on demand: the call gives no file, and the error names
  // the first candidate, y.xml, with its full path.
  EXPECT_FALSE(actions::writeActivationFile(folder.file(QStringLiteral("missing")), QStringLiteral("/x/y.pdf"), &error));
  EXPECT_EQ(error, QStringLiteral("Could not open activation file ") + folder.file(QStringLiteral("missing/y.xml")));
}

TEST(ActivationFiles, TheScanListsMatchingFilesUnderTheFoldersThatHoldThem) {
  testsupport::ProgramFolder folder;
  // B.PDF tests the case of the extension, ._c.pdf fits *.pdf yet is expected in no result, none
  // holds no PDF at all, and one has its PDF a level deeper.
  for (const char* file : {"src/a.pdf", "src/B.PDF", "src/._c.pdf", "src/notes.txt", "src/one/two/deep.pdf",
                           "src/one/empty.txt", "src/none/x.txt", "src/dotless"}) {
    testsupport::writeFile(folder.file(QStringLiteral("src/") + QString::fromUtf8(file).mid(4)), "x");
  }
  QDir().mkpath(folder.file(QStringLiteral("src/void")));
  struct Case {
    const char* pattern;
    bool recursive;
    // The number is the index of the parent's row in the same list, or -1 for the scanned folder.
    // In the first case deep.pdf:2 points at row 2, two, which points at row 1, one, which points
    // at row 0.
    QStringList rows;  // name:parent, a file with its folder's row
  };
  // Sub folders and their contents come before the files beside them, and names sort regardless of
  // case. A folder needs a match somewhere below it to be listed, so one appears but none and void
  // do not, and *.eps leaves not even the root row.
  const Case cases[] = {
      {"*.pdf", true, {"src:-1", "one:0", "two:1", "deep.pdf:2", "a.pdf:0", "B.PDF:0"}},
      {"*.pdf", false, {"src:-1", "a.pdf:0", "B.PDF:0"}},
      {"", false, {"src:-1", "a.pdf:0", "B.PDF:0", "dotless:0", "notes.txt:0"}},
      {"*.*", false, {"src:-1", "a.pdf:0", "B.PDF:0", "dotless:0", "notes.txt:0"}},
      {"*.eps", true, {}},
  };
  const std::atomic<bool> stop = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    QStringList rows;
    for (const actions::ActivationScanRow& row :
         actions::scanActivationFolder({folder.file(QStringLiteral("src")), QString::fromUtf8(c.pattern), c.recursive}, stop)) {
      // The scanned folder's own row is shown as a fixed src, so its name is not compared here,
      // just its place and its parent of -1.
      rows << (row.parent < 0 ? QStringLiteral("src") : row.name) + u':' + QString::number(row.parent);
      if (!row.isFolder()) {
        EXPECT_TRUE(row.path.endsWith(u'/' + row.name));
      }
    }
    EXPECT_EQ(rows, c.rows);
  }
  // With the flag already set when the scan starts, the result is empty although the folder holds
  // files.
  const std::atomic<bool> stopped = true;
  EXPECT_TRUE(actions::scanActivationFolder({folder.file(QStringLiteral("src")), {}, true}, stopped).empty());
}

TEST(ActivationFiles, TheImportActionTakesInTheFilesTheyName) {
  ServiceHome home;
  // The flows' hot folders are numbered from 4 in the order given to writeSettings: Activate is 4
  // and Pages 5, the destination here. Folder 6 is the waiting folder added to the settings below.
  const CheckCase activate{"Activate", "extension=\"*.XML\" nopccheck=\"1\" pnall=\"1\"", "",
                           "<action type=\"Import\" importtype=\"4\" usealternate=\"1\" altdestinationfolderid=\"6\" "
                           "destinationfolderid=\"5\"/>",
                           {}};
  const CheckCase pages{"Pages", actiontest::noProjectCode, "mirror=\"3\"",
                        "<action type=\"MoveCopyFolder\" destinationfolderid=\"1\" overwrite=\"5\"/>", {}};
  QDir().mkpath(home.path(QStringLiteral("waiting")));
  home.writeSettings({&activate, &pages}, {},
                     "<folder id=\"6\" name=\"" + home.path(QStringLiteral("waiting")).toUtf8() + "/\"/>\n");
  QStringList sources;
  for (const char* sub : {"a", "b", "c"}) {
    const QString source = home.path(QStringLiteral("waiting/%1/page.pdf").arg(QLatin1String(sub)));
    testsupport::writeFile(source, QByteArray("page ") + sub);
    sources << source;
  }
  // The tool's folder scan finds them, and each gets its activation file.
  const std::atomic<bool> stop = false;
  for (const actions::ActivationScanRow& row :
       actions::scanActivationFolder({home.path(QStringLiteral("waiting")), QStringLiteral("*.pdf"), true}, stop)) {
    // Folder rows are part of the scan result but have no activation of their own.
    if (!row.isFolder()) {
      ASSERT_TRUE(actions::writeActivationFile(home.path(QStringLiteral("staging")), row.path, nullptr));
    }
  }
  const QStringList written = filesIn(home.path(QStringLiteral("staging")));
  EXPECT_EQ(written, (QStringList{"page.xml", "page_002.xml", "page_003.xml"}));
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  for (const QString& name : written) home.moveIn(home.path(QStringLiteral("staging/") + name), "Activate");
  // A source disappears from waiting once its activation has been carried out, so this waits for
  // the whole chain to start from all three files before the in and out folders are examined.
  EXPECT_TRUE(eventually([&] {
    return std::none_of(sources.begin(), sources.end(), [](const QString& source) { return QFile::exists(source); });
  }, 60'000)) << home.userLog().toStdString() << home.trace().right(4000).toStdString();
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("in-Activate"))).isEmpty(); }));
  // Each page in the out folder, the later ones under versioned names.
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))).size() == 3; }))
      << filesIn(home.path(QStringLiteral("out"))).join(u' ').toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty()) << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
}

}  // namespace
