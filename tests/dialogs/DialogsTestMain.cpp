// The forms are widgets: their tests run inside a QApplication (the offscreen
// platform, set by CTest); the presenter tests need none.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // CTest lists the tests without the tests' environment: never a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
