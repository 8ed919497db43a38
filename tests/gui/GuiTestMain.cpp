// The window and its parts are widgets: their tests run inside a QApplication (the
// offscreen platform, set by CTest).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
