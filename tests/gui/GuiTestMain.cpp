// The window and its parts are widgets: their tests run inside a QApplication (the
// offscreen platform with a 1600 x 1000 screen, set by CTest).
#include "support/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // CTest lists the tests without the tests' environment: never a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + testsupport::sourceDir() + "/tests/offscreen-screen.json").toLocal8Bit());
  }
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
