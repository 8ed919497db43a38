// The first start's samples without a window, on real files: where a
// sample is found, which flow becomes current, the sample PDF copied on a
// worker (an existing one stays), and a refused sample's message.
#include "app/CWException.h"
#include "app/ProgramPaths.h"
#include "gui/presenters/FirstRunSamples.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Plays the first start on two temporary folders, one for the program and one for the shipped
// samples. Each callback writes a line into told_, so imports, message boxes and the closing step
// can be compared as text and in order. importFirst() leaves the PDF to a worker, so a test calls
// waitForCopy() before it reads the target; importMore() then takes the remaining samples.
class FirstRunSamplesTest : public testing::Test {
 protected:
  FirstRunSamplesTest() {
    put(shipped_, QStringLiteral("Flows/Single Actions.xml"), "<flow/>");
    put(shipped_, QStringLiteral("Flows/Multiple Actions.xml"), "<flow/>");
    put(shipped_, QStringLiteral("workflow/quorvane.pdf"), "%PDF-1.4 sample");
    QDir(shipped_.path()).mkpath(QStringLiteral("Sample Files"));
  }
  // ASSERT_TRUE needs a function that returns void, and on failure it leaves only put(), not the
  // test that called it. The file closes on return, so its bytes are on disk for the next step.
  static void put(const QTemporaryDir& folder, const QString& relative, const QByteArray& bytes) {
    const QString path = folder.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  gui::FirstRunSamples samples() {
    // The program folder stands before the shipped one and the search follows that order, so an
    // operator's own sample hides the shipped file of the same name.
    return gui::FirstRunSamples(prompts_, program_.path(), {program_.path(), shipped_.path()},
                                {[this](const QString& path, bool makeCurrent) {
                                   // Written before the throw below, so a refused import still
                                   // leaves its line. The path is made relative because the
                                   // temporary folder has a new name in each run.
                                   told_ << QStringLiteral("import %1 %2")
                                                .arg(QDir(shipped_.path()).relativeFilePath(path))
                                                .arg(makeCurrent ? QStringLiteral("current") : QStringLiteral("kept"));
                                   if (refuse_) throwW("Flow file %s is no flow", path);
                                   return true;
                                 },
                                 [this](const QString& text) { told_ << QStringLiteral("box ") + text; },
                                 [this] { told_ << QStringLiteral("more later"); }});
  }
  // Asks ProgramPaths for the work folder instead of spelling it out, so the tests hold wherever
  // forFolder puts it.
  QString samplePdfTarget() const {
    return QDir(ProgramPaths::forFolder(program_.path(), {}).workFolder).filePath(QStringLiteral("quorvane.pdf"));
  }

  QTemporaryDir program_;
  QTemporaryDir shipped_;
  testsupport::ScriptedPrompts prompts_;
  QStringList told_;
  bool refuse_ = false;
};

TEST_F(FirstRunSamplesTest, TheFirstSampleBecomesCurrentAndThePdfGoesIntoTheWorkFolder) {
  gui::FirstRunSamples first = samples();
  first.importFirst();
  first.waitForCopy();
  EXPECT_EQ(prompts_.opened, QStringList{shipped_.filePath(QStringLiteral("Sample Files"))});
  EXPECT_EQ(told_, (QStringList{"import Flows/Single Actions.xml current", "more later"}));
  EXPECT_EQ(testsupport::readFile(samplePdfTarget()), QByteArray("%PDF-1.4 sample"));
  told_.clear();
  first.importMore();
  EXPECT_EQ(told_, QStringList{"import Flows/Multiple Actions.xml kept"}) << "a missing sample is left out";
}

TEST_F(FirstRunSamplesTest, AnOperatorsOwnSampleComesFirstAndAnExistingPdfStays) {
  put(program_, QStringLiteral("workflow/quorvane.pdf"), "%PDF-1.4 own");
  EXPECT_EQ(samples().sample(QStringLiteral("workflow/quorvane.pdf")), program_.filePath(QStringLiteral("workflow/quorvane.pdf")));
  QDir().mkpath(QFileInfo(samplePdfTarget()).path());
  {
    // The inner scope closes the file, which flushes the operator's bytes before importFirst()
    // looks at the target.
    QFile existing(samplePdfTarget());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("%PDF-1.4 the operator's");
  }
  gui::FirstRunSamples first = samples();
  first.importFirst();
  first.waitForCopy();
  EXPECT_EQ(testsupport::readFile(samplePdfTarget()), QByteArray("%PDF-1.4 the operator's"));
}

TEST_F(FirstRunSamplesTest, ARefusedSampleSaysWhyAndTheRestGoesOn) {
  refuse_ = true;
  gui::FirstRunSamples first = samples();
  first.importFirst();
  first.waitForCopy();
  // Three lines are the import, its message box and the closing step: the exception is turned into
  // a box and does not end the first start.
  ASSERT_EQ(told_.size(), 3);
  EXPECT_TRUE(told_[1].startsWith(QStringLiteral("box Flow file "))) << told_[1].toStdString();
  EXPECT_EQ(told_[2], QStringLiteral("more later"));
}

}  // namespace
