// The window and its parts are widgets: their tests run inside a QApplication (the
// offscreen platform with a 1600 x 1000 screen, set by CTest).
#include "support/TestSupport.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // CTest lists the tests without the tests' environment: never a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + testsupport::sourceDir() + "/tests/offscreen-screen.json").toLocal8Bit());
  }
  QApplication application(argc, argv);
  // scripts/screenshots pictures the window as a desktop with a dark theme shows it.
  if (qEnvironmentVariable("VANDREL_TEST_PALETTE") == QLatin1String("dark")) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::AlternateBase, QColor(0x2C, 0x2C, 0x2C));
    dark.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
    dark.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
    dark.setColor(QPalette::ButtonText, QColor(0xE8, 0xE8, 0xE8));
    dark.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x60));
    dark.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xB0));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x40, 0x40, 0x40));
    dark.setColor(QPalette::ToolTipText, QColor(0xE8, 0xE8, 0xE8));
    dark.setColor(QPalette::Link, QColor(0x6A, 0xB0, 0xF0));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(dark);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
