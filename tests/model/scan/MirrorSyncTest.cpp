// A local mirror folder and its synchronised folder on disk: directories
// created, renamed, copied and deleted in the source, and files renamed and
// deleted there, reach the synchronised folder through its scans. A hot
// folder inside another knows a directory moved in by the identity the
// enclosing folder's tree holds.
#include "model/SampleFlow.h"

#include "model/files/ActiveFiles.h"
#include "model/scan/FolderAccess.h"
#include "model/scan/MirrorSync.h"
#include "model/scan/SubFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct MirrorFixture {
  MirrorFixture() {
    sourcePath = program.path() + QStringLiteral("/source/");
    mirrorPath = program.path() + QStringLiteral("/mirror/");
    QDir().mkpath(sourcePath);
    QDir().mkpath(mirrorPath);
    source = &s.folder(sourcePath);
    mirror = &s.folder(mirrorPath);
    for (FolderNode* folder : {source, mirror}) {
      folder->settings.mirror = mirrorNormal;
      folder->settings.recursive = true;
      folder->inUse = 1;
    }
    filenameTemplateType& pdf = s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
    pdf.compile();
    s.templateNode(*source, pdf);
    source->synchronizeFolders.push_back(mirror);
    // Taken in as intake takes it: the entry is handled and knows its content.
    hooks.offer = [this](FoundFile& entry, subFolderType& where) {
      offered << where.pathText() + entry.name;
      computeFileDigest(where.pathText() + entry.name, entry);
      entry.scanState = scanHandled;
    };
  }

  void write(const QString& path, const QByteArray& content = "content") {
    QDir().mkpath(QFileInfo(path).path());
    testsupport::writeFile(path, content);
  }
  QStringList scanSource() {
    offered.clear();
    source->process(hooks);
    return offered;
  }
  void scanMirror() { mirror->process(hooks); }
  // Source and synchronised folder hold directory A with the file x.pdf, both known.
  void prepareDirectoryA() {
    write(sourcePath + QStringLiteral("A/x.pdf"), "x content");
    scanSource();
    scanMirror();  // creates mirror/A
    write(mirrorPath + QStringLiteral("A/x.pdf"), "x content");
    scanMirror();  // records the copy
  }

  testsupport::ProgramFolder program;
  SampleFlow s;
  QString sourcePath, mirrorPath;
  FolderNode* source = nullptr;
  FolderNode* mirror = nullptr;
  ScanHooks hooks;
  QStringList offered;
};

}  // namespace

TEST(MirrorSync, ANewSourceDirectoryGetsItsCounterpartAndAnIdentity) {
  MirrorFixture f;
  f.write(f.sourcePath + QStringLiteral("A/x.pdf"));
  EXPECT_EQ(f.scanSource(), QStringList{f.sourcePath + QStringLiteral("A/x.pdf")});
  EXPECT_FALSE(QFileInfo(f.mirrorPath + QStringLiteral("A")).isDir());
  f.scanMirror();
  EXPECT_TRUE(QFileInfo(f.mirrorPath + QStringLiteral("A")).isDir());

  const auto identity = LocalFolderAccess::readIdentity(f.sourcePath + QStringLiteral("A"));
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(*identity, f.source->rootSubFolder.findChild(QStringLiteral("A"))->mirror.guid);
  f.scanMirror();
  EXPECT_TRUE(LocalFolderAccess::readIdentity(f.mirrorPath + QStringLiteral("A")).has_value());
}

TEST(MirrorSync, ARenamedSourceDirectoryIsRenamedInTheSynchronisedFolder) {
  MirrorFixture f;
  f.prepareDirectoryA();
  // A file in work from the directory follows it.
  auto record = std::make_unique<File>();
  record->name = QStringLiteral("x.pdf");
  record->folder = f.sourcePath + QStringLiteral("A/");
  File* inWork = record.get();
  {
    auto lock = f.s.model.activeFiles().lock();
    f.s.model.activeFiles().append(std::move(record));
  }

  ASSERT_TRUE(QDir().rename(f.sourcePath + QStringLiteral("A"), f.sourcePath + QStringLiteral("B")));
  EXPECT_TRUE(f.scanSource().isEmpty());  // the moved file is known, not offered again
  EXPECT_EQ(inWork->folder, f.sourcePath + QStringLiteral("B/"));
  EXPECT_EQ(f.source->rootSubFolder.findChild(QStringLiteral("A")), nullptr);

  f.scanMirror();
  EXPECT_FALSE(QFileInfo::exists(f.mirrorPath + QStringLiteral("A")));
  EXPECT_EQ(testsupport::readFile(f.mirrorPath + QStringLiteral("B/x.pdf")), "x content");
  const subFolderType* b = f.mirror->rootSubFolder.findChild(QStringLiteral("B"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(f.mirror->rootSubFolder.findChild(QStringLiteral("A")), nullptr);
  EXPECT_EQ(b->mirror.renameFrom, nullptr);
  EXPECT_EQ(b->scan.files.size(), 1u);
  EXPECT_TRUE(f.scanSource().isEmpty());

  auto lock = f.s.model.activeFiles().lock();
  f.s.model.activeFiles().take(*inWork);
}

TEST(MirrorSync, WhenTheTargetHoldsFilesTheContentMovesOneByOne) {
  MirrorFixture f;
  f.prepareDirectoryA();
  f.write(f.mirrorPath + QStringLiteral("B/other.pdf"), "other");
  f.scanMirror();
  ASSERT_TRUE(QDir().rename(f.sourcePath + QStringLiteral("A"), f.sourcePath + QStringLiteral("B")));
  f.scanSource();
  f.scanMirror();
  EXPECT_FALSE(QFileInfo::exists(f.mirrorPath + QStringLiteral("A")));
  EXPECT_EQ(testsupport::readFile(f.mirrorPath + QStringLiteral("B/x.pdf")), "x content");
  EXPECT_EQ(testsupport::readFile(f.mirrorPath + QStringLiteral("B/other.pdf")), "other");
}

TEST(MirrorSync, ACopiedDirectoryLeavesTheOriginalWithANewIdentity) {
  MirrorFixture f;
  f.prepareDirectoryA();
  const CGuid original = *LocalFolderAccess::readIdentity(f.sourcePath + QStringLiteral("A"));
  f.write(f.sourcePath + QStringLiteral("C/x.pdf"), "x content");
  ASSERT_TRUE(LocalFolderAccess::writeIdentity(f.sourcePath + QStringLiteral("C"), original));
  f.scanSource();
  EXPECT_EQ(*LocalFolderAccess::readIdentity(f.sourcePath + QStringLiteral("C")), original);
  const auto renewed = LocalFolderAccess::readIdentity(f.sourcePath + QStringLiteral("A"));
  ASSERT_TRUE(renewed.has_value());
  EXPECT_NE(*renewed, original);
  EXPECT_EQ(f.source->rootSubFolder.findChild(QStringLiteral("A"))->mirror.guid, *renewed);
  EXPECT_EQ(f.source->rootSubFolder.findChild(QStringLiteral("C"))->mirror.guid, original);
  // Nothing was renamed in the synchronised folder.
  f.scanMirror();
  EXPECT_TRUE(QFileInfo(f.mirrorPath + QStringLiteral("A/x.pdf")).isFile());
}

TEST(MirrorSync, ADeletedSourceDirectoryIsDeletedInTheSynchronisedFolder) {
  MirrorFixture f;
  f.prepareDirectoryA();
  ASSERT_TRUE(QDir(f.sourcePath + QStringLiteral("A")).removeRecursively());
  f.scanSource();
  f.scanSource();  // gone at the second listing without it
  EXPECT_EQ(f.source->rootSubFolder.findChild(QStringLiteral("A")), nullptr);
  f.scanMirror();
  EXPECT_FALSE(QFileInfo::exists(f.mirrorPath + QStringLiteral("A")));
  f.scanMirror();
  EXPECT_TRUE(f.mirror->rootSubFolder.children.empty());
}

TEST(MirrorSync, RenamedAndDeletedSourceFilesAreRenamedAndDeletedInTheCopy) {
  MirrorFixture f;
  f.write(f.sourcePath + QStringLiteral("x.pdf"), "x content");
  f.write(f.sourcePath + QStringLiteral("y.pdf"), "y content");
  f.write(f.mirrorPath + QStringLiteral("x.pdf"), "x content");
  f.write(f.mirrorPath + QStringLiteral("y.pdf"), "y content");
  EXPECT_EQ(f.scanSource().size(), 2);
  f.scanMirror();

  ASSERT_TRUE(QFile::rename(f.sourcePath + QStringLiteral("x.pdf"), f.sourcePath + QStringLiteral("z.pdf")));
  ASSERT_TRUE(QFile::remove(f.sourcePath + QStringLiteral("y.pdf")));
  EXPECT_TRUE(f.scanSource().isEmpty());  // z.pdf is x.pdf under a new name
  f.scanMirror();
  EXPECT_EQ(testsupport::readFile(f.mirrorPath + QStringLiteral("z.pdf")), "x content");
  EXPECT_FALSE(QFileInfo::exists(f.mirrorPath + QStringLiteral("x.pdf")));
  EXPECT_FALSE(QFileInfo::exists(f.mirrorPath + QStringLiteral("y.pdf")));
}

TEST(MirrorSync, FolderStateQueriesOfTheZipConversion) {
  SampleFlow s;
  FolderNode& folder = s.folder(QStringLiteral("/nowhere/"));
  folder.settings.mirror = mirrorNormal;
  subFolderType& root = folder.rootSubFolder;
  root.children.push_back(std::make_unique<subFolderType>(&folder, &root, QStringLiteral("Z"), false));
  subFolderType& z = *root.children.back();
  for (const int state : {scanHandled, scanReady}) {
    auto entry = std::make_unique<FoundFile>(QStringLiteral("f%1.pdf").arg(state), 1, 1);
    entry->scanState = state;
    z.scan.files.push_back(std::move(entry));
  }
  const QString name = QStringLiteral("Z");
  EXPECT_FALSE(MirrorSync(root).isAllFilesCopied(&name));
  EXPECT_TRUE(MirrorSync(z).setDeleteFile(QStringLiteral("F0.pdf")));
  EXPECT_TRUE(MirrorSync(root).isAllFilesCopied(&name));
  EXPECT_FALSE(MirrorSync(z).canPhysicallyDeleteFolder());
  EXPECT_EQ(MirrorSync(root).deleteAllSubfolders(&name), &z);
  EXPECT_TRUE(z.mirror.toDelete);
  z.scan.files.clear();
  EXPECT_TRUE(MirrorSync(z).canPhysicallyDeleteFolder());
}

TEST(MirrorSync, AHotFolderInsideAnotherKnowsADirectoryMovedInFromTheEnclosingTree) {
  // The outer folder reads the moved directory after the inner one, or first
  // (then it moves what it knew there itself): either way the inner folder
  // knows the file the outer one handled at the old place.
  for (const bool outerFirst : {false, true}) {
    SCOPED_TRACE(outerFirst ? "outer folder first" : "inner folder first");
    testsupport::ProgramFolder program;
    SampleFlow s;
    const QString outerPath = program.path() + QStringLiteral("/outer/");
    const QString innerPath = outerPath + QStringLiteral("jobs/");
    QDir().mkpath(innerPath);
    QDir().mkpath(outerPath + QStringLiteral("other"));
    FolderNode& outer = s.folder(outerPath);
    FolderNode& inner = s.folder(innerPath);
    filenameTemplateType& pdf = s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
    pdf.compile();
    for (FolderNode* folder : {&outer, &inner}) {
      folder->settings.mirror = mirrorNormal;
      folder->settings.recursive = true;
      folder->inUse = 1;
      s.templateNode(*folder, pdf);
    }
    EXPECT_EQ(inner.enclosingFolder(), &outer);
    EXPECT_EQ(outer.enclosingFolder(), nullptr);
    QStringList offered;
    ScanHooks hooks;
    hooks.offer = [&](FoundFile& entry, subFolderType& where) {
      offered << where.pathText() + entry.name;
      entry.scanState = scanHandled;
    };
    outer.process(hooks);
    inner.process(hooks);
    QDir().mkpath(outerPath + QStringLiteral("other/Job"));
    testsupport::writeFile(outerPath + QStringLiteral("other/Job/a.pdf"), "a");
    outer.process(hooks);
    ASSERT_EQ(offered, QStringList{outerPath + QStringLiteral("other/Job/a.pdf")});

    // Moved into the inner folder: its identity is found in the outer tree,
    // and so is the file handled there; the outer tree follows the move.
    ASSERT_TRUE(QDir().rename(outerPath + QStringLiteral("other/Job"), innerPath + QStringLiteral("Job")));
    offered.clear();
    if (outerFirst) outer.process(hooks);
    inner.process(hooks);
    outer.process(hooks);
    EXPECT_EQ(offered, QStringList{});
    // A file that arrives later is the inner folder's, though the outer one takes it too.
    testsupport::writeFile(innerPath + QStringLiteral("Job/b.pdf"), "b");
    outer.process(hooks);
    offered.clear();
    inner.process(hooks);
    EXPECT_EQ(offered, QStringList{innerPath + QStringLiteral("Job/b.pdf")});
  }
}
