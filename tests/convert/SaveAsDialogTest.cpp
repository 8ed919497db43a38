// The save-as conversion's dialog watcher: the texts of Acrobat's dialog in
// the order of the window walk, and its button clicked away.
#include "convert/types/SaveAsEngines.h"

#include <gtest/gtest.h>

namespace {

using platform::standin::AcrobatDesktop;
using platform::standin::StandinWindow;

StandinWindow window(const char* className, const char* text, std::vector<StandinWindow> children = {}) {
  return {QLatin1String(className), QLatin1String(text), std::move(children), {}};
}

TEST(CJSObject, TheWatcherReadsTheDialogsTextsAndClicksItsButton) {
  AcrobatDesktop desktop;
  StandinWindow tree = window("SysTreeView32", "");
  tree.treeItems = QStringList{QStringLiteral("Font missing"), QStringLiteral("Page 2")};
  // The walk takes the windows after the first one before the first.
  desktop.show(window("#32770", "Warnings and errors",
                      {window("Static", "First"), tree, window("Button", "OK"), window("Button", "Cancel")}));
  CJSObject watcher(desktop);
  watcher.watchDialogs();
  EXPECT_EQ(watcher.errorText(), QStringLiteral("acrobat error :  Warnings and errors Font missing Page 2 First"));
  EXPECT_EQ(desktop.findDialog(QStringLiteral("Warnings and errors")), nullptr);
  // A dialog without a button stays and is read again on the next pass.
  desktop.show(window("#32770", "Adobe Acrobat", {window("Static", "Stays")}));
  watcher.watchDialogs();
  watcher.watchDialogs();
  EXPECT_EQ(watcher.errorText(), QStringLiteral("acrobat error :  Adobe Acrobat Stays"));
  EXPECT_NE(desktop.findDialog(QStringLiteral("Adobe Acrobat")), nullptr);
}

}  // namespace
