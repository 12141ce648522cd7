/*
 * Fills the common menu frame with the five data-processing buttons in a two-column grid, each
 * opening its linked screen with the menu hidden. It also supplies the read-me text, and its load
 * records the menu's title before the common load runs.
 */
#include "shell/screens/SaveUpdateMenu.h"

#include <QPushButton>

#include "platform/core/run_state.h"
#include "screen_links/screen_links.h"

namespace quilbo::shell {

SaveUpdateMenu::SaveUpdateMenu() : MenuScreen(QStringLiteral("SaveUpdateMenu"), QStringLiteral("数据处理")) {
  cmdBackUp = addMenuButton("cmdBackUp", QStringLiteral("账套数据表处理"), QStringLiteral("对数据进行保存和恢复处理。"), 0, 0);
  cmdNenjiUpdate = addMenuButton("cmdNenjiUpdate", QStringLiteral("年底结转"), QStringLiteral("年底结转处理。"), 0, 1);
  cmdOutData =
      addMenuButton("cmdOutData", QStringLiteral("单月数据表备份"), QStringLiteral("对每月的数据进行备份处理。"), 1, 0);
  cmdInData = addMenuButton("cmdInData", QStringLiteral("单月数据表恢复"), QStringLiteral("恢复指定月份的数据。"), 1, 1);
  cmdConverter = addMenuButton("cmdConverter", QStringLiteral("中日文版数据变换处理"),
                               QStringLiteral("进行中文版数据输出和日文版数据读入处理。"), 2, 0);

  connect(cmdBackUp, &QPushButton::clicked, this, [this] { openLinked(screens::runBackUp); });
  connect(cmdNenjiUpdate, &QPushButton::clicked, this, [this] { openLinked(screens::runNenjiUpdate); });
  connect(cmdOutData, &QPushButton::clicked, this, [this] { openLinked(screens::runDataout); });
  connect(cmdInData, &QPushButton::clicked, this, [this] { openLinked(screens::runDatain); });
  connect(cmdConverter, &QPushButton::clicked, this, [this] { openLinked(screens::runConverter); });
}

bool SaveUpdateMenu::loadScreen() {
  // Stored before the common load, so it is already set by the time that load builds the caption.
  Run().DataMenuTitle = title();
  return MenuScreen::loadScreen();
}

QString SaveUpdateMenu::readMeText() const {
  // A blank line (two CR LF pairs) separates the two sentences.
  return QStringLiteral("数据处理就是对账套数据进行备份和恢复操作。\r\n\r\n"
                        "会计年度变更时，选择年底结转进行处理。");
}

}  // namespace quilbo::shell
