// The duplicate test after hashing: the same md5 under the same name in the
// same folder, case counting, marks the newer file for removal.
#include "engine/upload/CVandrelStreamFile.h"

#include "app/Logs.h"
#include "engine/processing/FilesInWork.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The list owns the file; the returned pointer only borrows it, so it is good for as long as the
// list keeps the entry.
File* addFile(ActiveFiles& list, const char* folder, const char* name, const char* hash) {
  auto file = std::make_unique<File>();
  file->folder = QString::fromLatin1(folder);
  file->name = QString::fromLatin1(name);
  file->hash = QString::fromLatin1(hash);
  // Taken before the move, which leaves the unique_ptr empty.
  File* added = file.get();
  // Held until the function returns, so the append runs under the lock.
  ActiveFilesLock lock = list.lock();
  list.append(std::move(file));
  return added;
}

}  // namespace

TEST(DuplicateFile, OnlyTheSameNameFolderAndHashWithCaseCountAsDuplicate) {
  testsupport::ProgramFolder folder;
  const char* md5 = "0123456789abcdef0123456789abcdef";
  ActiveFiles list;
  addFile(list, "/in/", "job.pdf", md5);
  const struct {
    const char* folder;
    const char* name;
    const char* hash;
    bool duplicate;
  } cases[] = {
      {"/in/", "job.pdf", md5, true},
      {"/in/", "JOB.pdf", md5, false},
      {"/IN/", "job.pdf", md5, false},
      {"/in/", "job.pdf", "ffffffffffffffffffffffffffffffff", false},
  };
  for (const auto& c : cases) {
    File* file = addFile(list, c.folder, c.name, c.hash);
    // The flag is read through the raw pointer after this call, so the test relies on a duplicate
    // being marked and not destroyed.
    dropDuplicateFile(list, *file);
    EXPECT_EQ(file->abort, c.duplicate) << c.folder << c.name;
  }
  clearActiveFiles(list, nullptr);
  Logs::instance().close();
  // One of the four cases is a duplicate, so the message must be there exactly once.
  EXPECT_EQ(testsupport::readFile(folder.file(QStringLiteral("Vandrel.log")))
                .count("because identical file (name and md5 hash) is being processed in the same folder"),
            1);
}
