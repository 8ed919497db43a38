// The window's folder picker (Select Fail Folder, the Browse buttons): a
// folder's path typed into it is chosen by one press of Choose. The field
// offers no list of completions, which took that press to close itself.
#include "dialogs/forms/QtPrompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(QtPromptsFolder, ATypedFolderIsChosenByOneChoose) {
  QTemporaryDir home;
  const QString typed = QDir(home.path()).filePath(QStringLiteral("jobs/rejects"));
  ASSERT_TRUE(QDir().mkpath(typed));
  bool pressed = false;
  bool completes = true;
  QTimer::singleShot(0, [&] {
    auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* name = picker ? picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    auto* buttons = picker ? picker->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
    if (!name || !buttons) {
      if (picker) picker->reject();
      return;
    }
    completes = name->completer() != nullptr;
    name->setText(typed);
    // A press as the operator's mouse makes it, through the window system.
    QPushButton* choose = buttons->button(QDialogButtonBox::Open);
    QTest::mouseClick(picker->windowHandle(), Qt::LeftButton, {}, choose->mapTo(picker, choose->rect().center()));
    pressed = true;
    // A picker still open took the press for something else: one Choose too few.
    if (picker->isVisible()) picker->reject();
  });
  dialogs::QtPrompts prompts(nullptr);
  const std::optional<QString> chosen = prompts.chooseFolder(QStringLiteral("Select Fail Folder"), home.path());
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(completes) << "a list of completions would take the first press";
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(QDir(*chosen).canonicalPath(), QDir(typed).canonicalPath());
}

}  // namespace
