// The crash-recovery dialog over the real recovery: its lines fill the
// list (scrolled sideways to a long one) and its bar shows the share sent
// while the upload runs on the dialog's thread, "Close (skip upload)"
// stops the upload and the thread then ends the dialog, "Do not auto start
// flows" is pressed once; after too many crashes the dialog stays open.
#include "GuiDriver.h"

#include "app/crash/CrashHistory.h"
#include "app/crash/CrashRecovery.h"
#include "dialogs/forms/ControlPanel.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/tools/CCrashRecoveryDlg.h"
#include "platform/IniProfile.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using dialogs::CCrashRecoveryDlg;

// Packs nothing; an upload sends 40 % and then waits until it is stopped.
class StoppableUploader final : public CrashReportUploader {
 public:
  bool createZip(const QString& path) override {
    testsupport::writeFile(path, "zip");
    return true;
  }
  AddResult addFile(const QString&, const QString&, qint64) override { return {}; }
  AddResult addBytes(const QString&, const QByteArray&) override { return {}; }
  bool closeZip() override { return true; }
  // Runs on the dialog's thread. The 300 letters in the second line make it far wider than the
  // list. Returning false reports the upload as not completed.
  bool upload(const QString&, const DumpServerSettings&, platform::Event& stop, const ListLine& list,
              const Progress& progress) override {
    list(QStringLiteral("Opened FTP server"));
    list(QStringLiteral("Opened file on dump server: ") + QString(300, u'x') + QStringLiteral(".zip"));
    list(QStringLiteral("Starting transfer"));
    progress(40);
    // Blocks until the dialog sets the event, so the test has time to look at a transfer in
    // progress. The limit of 60 seconds keeps a stop that never comes from hanging the run for
    // good.
    stopped = stop.wait(60'000);
    return false;
  }
  // Atomic because the upload thread writes it and the test's thread reads it.
  std::atomic<bool> stopped = false;
};

// A program folder as a crash leaves it: the profile names a dump, and the dump file exists.
// `recovery` is declared last because it is built from the members above it.
struct CrashedFolder {
  testsupport::ProgramFolder folder;
  platform::IniProfile profile{folder.file(QStringLiteral("Vandrel.ini"))};
  StoppableUploader uploader;
  CrashRecovery recovery{folder.path(), profile, uploader, DumpServerSettings::forFtpHostName(QStringLiteral("dumps.example.org")), {}};

  CrashedFolder() {
    // Ends in a dot, so that appending `dmp` gives the dump's file name; the profile gets the name
    // without that suffix.
    const QString base = QStringLiteral("Vandrel26_1215_200000.");
    profile.writeString(QStringLiteral("Crash"), QStringLiteral("DumpText"), folder.file(base));
    testsupport::writeFile(folder.file(base + QStringLiteral("dmp")), "dump");
  }
};

QAbstractButton* button(QWidget& form, int id) {
  // Finds a button by the control number kept in a property. A button without the property reads
  // as 0, so 0 is no usable `id`. The result is null if nothing matches.
  for (auto* found : form.findChildren<QAbstractButton*>()) {
    if (found->property(dialogs::ControlPanel::idProperty).toInt() == id) return found;
  }
  return nullptr;
}

TEST(CrashRecoveryDialog, CloseSkipsTheUploadAndTheThreadEndsTheDialog) {
  CrashedFolder crashed;
  bool noAutoStart = false;
  testsupport::ScriptedPrompts prompts;
  CCrashRecoveryDlg dialog(crashed.recovery, [&] { noAutoStart = true; });
  dialogs::DialogForm form(dialog, prompts, nullptr);
  form.show();
  QAbstractButton* close = button(form, dialogs::IDOK);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QStringLiteral("Close (skip upload)"));
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return close->isEnabled(); })) << "enabled once a transfer runs";
  auto* list = form.findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->count(), 2);
  EXPECT_TRUE(list->item(list->count() - 1)->text().endsWith(QLatin1String(" - Starting transfer")));
  // The time "hh:mm:ss" takes 8 characters, positions 0 to 7, so the separator has to start at 8.
  EXPECT_EQ(list->item(list->count() - 1)->text().indexOf(QLatin1String(" - ")), 8) << "hh:mm:ss first";
  auto* bar = form.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  // Needs a wait of its own: the uploader reports 40 after its last line, so the bar can lag
  // behind the list.
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return bar->value() == 40; })) << bar->value();
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "a long line wraps or loses its middle";
  QTemporaryDir pictures;
  guitest::shot(form, QStringLiteral("crash-recovery"), guitest::picturesFolder(pictures));

  button(form, CCrashRecoveryDlg::noAutoStartButton)->click();
  EXPECT_TRUE(noAutoStart);
  EXPECT_FALSE(button(form, CCrashRecoveryDlg::noAutoStartButton)->isEnabled());
  // The click merely asks the upload to stop. No events are processed before the next check, so
  // the form must still be visible there; it goes once the thread's end has been handled.
  close->click();
  EXPECT_TRUE(form.isVisible()) << "the thread ends the dialog";
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return !form.isVisible(); }));
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_TRUE(crashed.uploader.stopped);
  EXPECT_TRUE(dialog.finish()) << "start-up goes on";
}

TEST(CrashRecoveryDialog, AfterTooManyCrashesItStaysUntilClosed) {
  CrashedFolder crashed;
  // Empties the entry made by `CrashedFolder`, leaving the crash count as the subject of this
  // test.
  crashed.profile.writeString(QStringLiteral("Crash"), QStringLiteral("DumpText"), {});
  const QString now = CrashHistory::timeText(QDateTime::currentDateTime());
  // Fills `crash0` to `crash2` with the present time, so all three crashes lie within the last 10
  // minutes.
  for (int i = 0; i < 3; ++i) crashed.profile.writeString(QStringLiteral("Crash"), QStringLiteral("crash%1").arg(i), now);
  crashed.profile.writeInt(QStringLiteral("Crash"), QStringLiteral("restartNumber"), 3);
  testsupport::ScriptedPrompts prompts;
  // The empty callback is what hides the auto start button here; the other test passes one and can
  // press it.
  CCrashRecoveryDlg dialog(crashed.recovery, {});
  dialogs::DialogForm form(dialog, prompts, nullptr);
  form.show();
  EXPECT_FALSE(button(form, CCrashRecoveryDlg::noAutoStartButton)->isVisible()) << "only with -regstart";
  QAbstractButton* close = button(form, dialogs::IDOK);
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return close->isEnabled(); }));
  auto* list = form.findChild<QListWidget*>();
  EXPECT_TRUE(list->item(list->count() - 1)->text().endsWith(
      QLatin1String("Vandrel has crashed too many times in the last 10 minutes to restart")));
  EXPECT_TRUE(form.isVisible());
  // Unlike in the test above, nothing is left running, so the click closes the form at once,
  // without a wait for events.
  close->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(dialog.finish()) << "the program ends";
}

}  // namespace
