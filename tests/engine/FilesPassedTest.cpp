// The count a folder's tooltip shows of the files passed through it: every
// file its intake recognises counts once.
#include "IntakeFixture.h"

#include "engine/intake/Intake.h"

#include <gtest/gtest.h>

using intaketest::IntakeFixture;

TEST(FilesPassed, EveryRecognisedFileCountsOnceForItsHotFolder) {
  IntakeFixture f;
  for (const char* name : {"A1.pdf", "A2.pdf", "A3.pdf"}) {
    auto file = std::make_unique<File>();
    file->name = QString::fromLatin1(name);
    file->folder = f.hotPath;
    file->setFileTemplate(f.templateNode);
    file->hotFolder = f.hot;
    intake::addFile(f.model.activeFiles(), std::move(file), false);
  }
  EXPECT_EQ(f.hot->filesPassed.load(), 3);
}
