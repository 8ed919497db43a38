// The one safe writer and the writers built on it: a link planted at the
// target's name (to an existing file or to nothing) is replaced, never
// written through; without consent to replace, the name stays as it was;
// the file gets exactly the mode asked for; nothing is left beside it.
#include "io/AsideFile.h"
#include "io/DeferredSync.h"
#include "io/StagedFiles.h"
#include "io/WriteTarget.h"
#include "pdf/PdfWriter.h"
#include "platform/AtomicFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Writer {
  const char* name;
  std::function<bool(const QString&)> write;
  mode_t mode;
};

const Writer writers[] = {
    {"writeWholeFile", [](const QString& p) { return io::writeWholeFile(p, "new", 0640); }, 0640},
    {"writeFileAtomically", [](const QString& p) { return platform::writeFileAtomically(p, "new"); }, 0600},
    {"writeDelivery", [](const QString& p) { return platform::writeDelivery(p, "new"); }, 0644},
    {"pdf::PdfWriter",
     [](const QString& p) {
       pdf::PdfWriter().write(p);
       return true;
     },
     0644},
};

mode_t lstatMode(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

class AsideFileTest : public testing::Test {
 protected:
  void plant(const QString& at, const QString& to) {
    ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()), 0);
  }
  QStringList leftovers() const {
    return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QStringLiteral(".vdtmp"));
  }
  testsupport::ProgramFolder folder_;
  const QString victim_ = folder_.file(QStringLiteral("authorized_keys"));
  const QString missing_ = folder_.file(QStringLiteral("made-through-link"));
};

TEST_F(AsideFileTest, EveryWriterReplacesALinkAtItsTargetAndNeverWritesThroughIt) {
  testsupport::writeFile(victim_, "the owner's key");
  for (const Writer& w : writers) {
    for (const QString& pointsTo : {victim_, missing_}) {
      const QString target = folder_.file(QStringLiteral("report.pdf"));
      QFile::remove(target);
      plant(target, pointsTo);
      ASSERT_TRUE(w.write(target)) << w.name;
      EXPECT_TRUE(S_ISREG(lstatMode(target))) << w.name;
      EXPECT_EQ(lstatMode(target) & 07777, w.mode) << w.name;
      EXPECT_EQ(testsupport::readFile(victim_), QByteArray("the owner's key")) << w.name;
      EXPECT_FALSE(QFile::exists(missing_)) << w.name;
    }
  }
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

TEST_F(AsideFileTest, WithoutConsentToReplaceALinkOrFileAtTheNameStays) {
  testsupport::writeFile(victim_, "the owner's key");
  const QString link = folder_.file(QStringLiteral("dangling"));
  plant(link, missing_);
  for (const QString& target : {victim_, link}) {
    errno = 0;
    EXPECT_FALSE(io::writeWholeFile(target, "new", 0644, false)) << target.toStdString();
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_TRUE(S_ISLNK(lstatMode(link)));
  EXPECT_FALSE(QFile::exists(missing_));
  EXPECT_EQ(testsupport::readFile(victim_), QByteArray("the owner's key"));
  EXPECT_TRUE(io::writeWholeFile(folder_.file(QStringLiteral("free")), "new", 0644, false));
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

TEST_F(AsideFileTest, AFileNotCommittedLeavesNothing) {
  {
    io::AsideFile file(folder_.file(QStringLiteral("never.pdf")), 0644);
    ASSERT_TRUE(file.valid());
    ASSERT_TRUE(file.write("half"));
  }
  EXPECT_FALSE(QFile::exists(folder_.file(QStringLiteral("never.pdf"))));
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

}  // namespace

TEST_F(AsideFileTest, FilesOfADeferredFolderAreCommittedAndFlushedTogether) {
  const QString pages = folder_.file(QStringLiteral("pages"));
  ASSERT_TRUE(QDir().mkpath(pages));
  const QString page1 = pages + QStringLiteral("/1.pdf");
  const QString page2 = pages + QStringLiteral("/2.pdf");
  const QString outside = folder_.file(QStringLiteral("outside.pdf"));
  {
    io::DeferredSync together(pages + QLatin1Char('/'));
    EXPECT_TRUE(io::writeWholeFile(page1, "page", 0644));
    EXPECT_TRUE(io::writeWholeFile(outside, "own flush", 0644)) << "only the named folder defers";
    {
      io::DeferredSync other(folder_.path());
      EXPECT_TRUE(io::writeWholeFile(page2 + QStringLiteral(".x"), "inner", 0644));
      EXPECT_TRUE(other.pending().isEmpty()) << "a file of another folder is the outer one's business";
    }
    EXPECT_TRUE(io::writeWholeFile(page2, "page", 0644));
    EXPECT_EQ(together.pending(), (QStringList{page1, page2})) << "the outer folder again, and only our files";
    EXPECT_EQ(testsupport::readFile(page2), QByteArray("page"));
    EXPECT_TRUE(together.sync());
    EXPECT_TRUE(together.pending().isEmpty());
  }
  EXPECT_FALSE(io::deferSyncOf(page1));
  io::DeferredSync gone(folder_.file(QStringLiteral("no-such-folder")));
  EXPECT_FALSE(gone.sync());
  EXPECT_EQ(errno, ENOENT);
}

// Every name a folder takes can be delivered: a long name (in bytes, with
// characters of several bytes) leaves room in its temporary name for the
// program's mark, which still knows the temporary file as this target's.
TEST_F(AsideFileTest, ATargetNameOfUpTo255BytesIsWritten) {
  const QString names[] = {QString(255, u'a'), QString(127, QChar(0x00FC)) + QStringLiteral("x"),
                           QStringLiteral("\U0001F600").repeated(63) + QStringLiteral("end")};
  for (const QString& name : names) {
    ASSERT_LE(QFile::encodeName(name).size(), 255) << name.toStdString();
    const QString target = folder_.file(name);
    io::AsideFile file(target, 0644);
    ASSERT_TRUE(file.valid()) << QFile::encodeName(name).size() << " bytes: " << std::strerror(errno);
    EXPECT_TRUE(io::isAsideName(QFileInfo(file.path()).fileName()));
    EXPECT_TRUE(io::isAsideNameOf(QFileInfo(file.path()).fileName(), name));
    ASSERT_TRUE(file.write("long") && file.finish(false));
    EXPECT_EQ(testsupport::readFile(target), QByteArray("long"));
  }
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
}

TEST_F(AsideFileTest, ManyDeferredFilesAreFlushedAtOnceAndOneThatWentFailsTheSync) {
  const QString pages = folder_.file(QStringLiteral("many"));
  ASSERT_TRUE(QDir().mkpath(pages));
  // More files than are flushed in one batch (256): the last one is in the second.
  constexpr int count = 300;
  for (const int gone : {0, 37, 255, count - 1}) {
    SCOPED_TRACE(gone);
    io::DeferredSync together(pages);
    for (int page = 0; page < count; ++page) {
      ASSERT_TRUE(io::writeWholeFile(pages + QStringLiteral("/%1.pdf").arg(page), "page", 0644));
    }
    ASSERT_EQ(together.pending().size(), count);
    ASSERT_TRUE(QFile::remove(together.pending()[gone]));
    errno = 0;
    EXPECT_FALSE(together.sync());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(together.pending().size(), count) << "kept for another try";
    ASSERT_TRUE(io::writeWholeFile(together.pending()[gone], "page", 0644));
    EXPECT_TRUE(together.sync());
    EXPECT_TRUE(together.pending().isEmpty());
  }
}

// The pages' folder may be shared: a page someone replaced before the flush
// with a FIFO fails the sync at once instead of holding the job in open(),
// and one replaced with a link fails it without following the link.
TEST_F(AsideFileTest, APageReplacedByAFifoOrALinkFailsTheSyncAtOnce) {
  const QString pages = folder_.file(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(pages));
  const QString elsewhere = folder_.file(QStringLiteral("elsewhere.pdf"));
  ASSERT_TRUE(io::writeWholeFile(elsewhere, "theirs", 0644));
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "link");
    io::DeferredSync together(pages);
    ASSERT_TRUE(io::writeWholeFile(pages + QStringLiteral("/1.pdf"), "page", 0644));
    const QByteArray page = QFile::encodeName(together.pending().front());
    ASSERT_EQ(::unlink(page.constData()), 0);
    if (fifo) {
      ASSERT_EQ(::mkfifo(page.constData(), 0600), 0);
    } else {
      ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), page.constData()), 0);
    }
    errno = 0;
    EXPECT_FALSE(together.sync());
    EXPECT_NE(errno, 0);
    ASSERT_EQ(::unlink(page.constData()), 0);
  }
}

// A staged file (reserved hidden beside its target) is handed to its writer,
// which writes it whole in place through the reservation's own handle and
// closes it: no second hidden file beside it, no rename onto it, and the name
// is never opened again (a closed reservation is not written a second time).
TEST_F(AsideFileTest, AReservedStagedFileIsWrittenInPlaceByItsWriter) {
  const QString pages = folder_.file(QStringLiteral("staged"));
  ASSERT_TRUE(QDir().mkpath(pages));
  const auto openHandles = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(); };
  const auto before = openHandles();
  {
    io::StagedFiles staged;
    io::AsideFile* first = staged.reserve(pages + QStringLiteral("/1.pdf"));
    ASSERT_NE(first, nullptr);
    const QString hidden = first->path();
    struct stat reserved {};
    ASSERT_EQ(::stat(QFile::encodeName(hidden).constData(), &reserved), 0);
    pdf::PdfWriter().write(*first);
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(hidden).constData(), &written), 0);
    EXPECT_EQ(written.st_ino, reserved.st_ino) << "written in place, not replaced by a rename";
    EXPECT_GT(written.st_size, 0);
    EXPECT_EQ(written.st_mode & 07777, io::deliveryMode());
    EXPECT_FALSE(first->valid()) << "closed by its writer";
    EXPECT_EQ(QDir(pages).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no second hidden file";
    EXPECT_FALSE(io::writeWholeFile(*first, "again", 0644)) << "a closed reservation is not opened again";

    for (int page = 2; page <= 50; ++page) {
      io::AsideFile* next = staged.reserve(pages + QStringLiteral("/%1.pdf").arg(page));
      ASSERT_NE(next, nullptr);
      if (page < 50) {
        ASSERT_TRUE(io::writeWholeFile(*next, QByteArray::number(page), 0644));
      }
    }
    EXPECT_EQ(openHandles(), before + 1) << "only the reservation no writer took is open";
    EXPECT_TRUE(io::writeWholeFile(pages + QStringLiteral("/other.pdf"), "not staged", 0644));
    EXPECT_TRUE(staged.commit().isEmpty());
  }
  EXPECT_EQ(openHandles(), before);
  EXPECT_TRUE(testsupport::readFile(pages + QStringLiteral("/1.pdf")).startsWith("%PDF-"));
  EXPECT_EQ(testsupport::readFile(pages + QStringLiteral("/49.pdf")), "49");
  EXPECT_TRUE(testsupport::readFile(pages + QStringLiteral("/50.pdf")).isEmpty());
  EXPECT_EQ(QDir(pages).entryList(QDir::Files | QDir::Hidden).size(), 51) << "nothing hidden left";
  {
    // A write into a reservation that fails leaves nothing once the job goes.
    io::StagedFiles staged;
    io::AsideFile* cut = staged.reserve(pages + QStringLiteral("/cut.pdf"));
    ASSERT_NE(cut, nullptr);
    io::TargetFile writer(*cut, 0644);
    ASSERT_TRUE(writer.valid());
    ASSERT_TRUE(writer.write("half a page"));
  }
  EXPECT_FALSE(QFile::exists(pages + QStringLiteral("/cut.pdf")));
  EXPECT_EQ(QDir(pages).entryList(QDir::Files | QDir::Hidden).size(), 51);
}
