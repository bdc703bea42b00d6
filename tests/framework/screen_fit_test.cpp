// The window on a small screen at 200 % (run with QT_SCALE_FACTOR=2 on a
// 1920 x 1080 offscreen screen: 960 x 540 logical pixels): the first start
// and a size restored from a larger screen both fit, title bar on screen.
#include <QApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "shell/app_shell.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

TEST(SmallScreen, FirstStartFitsTheAvailableArea) {
  testing::DialogRecorder recorder;
  PluginRegistry registry;
  registry.discover(std::string(CORVALEN_BUILD_DIR) + "/tools");
  AppShell shell(registry, CORVALEN_BUILD_DIR);
  const QRect area = shell.screen()->availableGeometry();
  ASSERT_EQ(shell.screen()->devicePixelRatio(), 2.0);
  ASSERT_EQ(area.size(), QSize(960, 540));  // the start size would not fit
  EXPECT_LE(shell.width(), area.width());
  EXPECT_LE(shell.height(), area.height());
  EXPECT_LE(shell.minimumWidth(), shell.width());
  EXPECT_LE(shell.minimumHeight(), shell.height());
  // Still the least size that shows every page: about 900 x 500 where it fits.
  EXPECT_EQ(shell.minimumWidth(), std::min(900, shell.width()));
  shell.show();
  QApplication::processEvents();
  EXPECT_TRUE(area.contains(shell.frameGeometry().topLeft()));
}

TEST(SmallScreen, ARestoredPlaceFromALargerScreenComesBackOnScreen) {
  testing::DialogRecorder recorder;
  PluginRegistry registry;
  {
    // Saved on a large screen, far to the right and above the top.
    AppShell big(registry, CORVALEN_BUILD_DIR);
    big.setMinimumSize(0, 0);
    big.setGeometry(2600, -300, 1800, 1100);
    big.save_state();
  }
  AppShell shell(registry, CORVALEN_BUILD_DIR);
  shell.restore_state();
  shell.show();
  QApplication::processEvents();
  const QRect area = shell.screen()->availableGeometry();
  EXPECT_LE(shell.width(), area.width());
  EXPECT_LE(shell.height(), area.height());
  EXPECT_TRUE(area.contains(shell.frameGeometry().topLeft())) << shell.frameGeometry().x() << ","
                                                               << shell.frameGeometry().y();
  EXPECT_TRUE(area.contains(shell.geometry().bottomRight()));
}

}  // namespace
}  // namespace corvalen
