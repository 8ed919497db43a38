#include "dialogs/forms/QtPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Reads and closes the message box the prompt opens; empty when none opened.
QString shownWhileOpening(const std::function<void()>& open) {
  QString shown;
  QTimer reader;
  QObject::connect(&reader, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  reader.start(10);
  open();
  return shown;
}

}  // namespace

// The offscreen platform has no desktop opener, as a bare session has none:
// the operator reads why the page did not appear.
TEST(QtPrompts, SaysWhenTheDesktopCannotOpenALinkOrAFolder) {
  QWidget parent;
  dialogs::QtPrompts prompts(&parent);
  const QString url = QStringLiteral("https://example.invalid/help");
  EXPECT_EQ(shownWhileOpening([&] { prompts.openUrl(url); }), dialogs::notOpenedText(url));
  EXPECT_TRUE(dialogs::notOpenedText(url).contains(url));
  const QString folder = QStringLiteral("/tmp");
  EXPECT_EQ(shownWhileOpening([&] { prompts.openFolder(folder); }), dialogs::notOpenedText(folder));
}
