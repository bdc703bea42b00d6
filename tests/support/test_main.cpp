// Test entry: one QApplication (offscreen) for every widget test.
#include <QApplication>
#include <gtest/gtest.h>

#include "shell/startup.h"


int main(int argc, char** argv) {
  corvalen::prepare_headless_environment();
  ::testing::InitGoogleTest(&argc, argv);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  return RUN_ALL_TESTS();
}
