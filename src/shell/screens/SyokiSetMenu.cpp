/*
 * Fills the common menu frame with six set-up buttons, numbered in reading order across a
 * three-column grid of two rows. Four of them open their linked screen directly with the menu
 * hidden. The books record button and the password button go through their own handlers, which
 * pass an edit mode or leave the menu disabled.
 */
#include "shell/screens/SyokiSetMenu.h"

#include <QPushButton>

#include "screen_links/screen_links.h"

namespace quilbo::shell {

SyokiSetMenu::SyokiSetMenu() : MenuScreen(QStringLiteral("SyokiSetMenu"), QStringLiteral("基础设置")) {
  cmdKaisyaJoho = addMenuButton("cmdKaisyaJoho", QStringLiteral("1) 账套选项"), QStringLiteral("登录账套的基础信息。"), 0, 0);
  cmdKisyuZandaka =
      addMenuButton("cmdKisyuZandaka", QStringLiteral("2) 期初余额"), QStringLiteral("登录帐套的期初余额。"), 0, 1);
  cmdKanjyoKamoku =
      addMenuButton("cmdKanjyoKamoku", QStringLiteral("3) 会计科目"), QStringLiteral("登录帐套的辅助科目。"), 0, 2);
  cmdSiwake = addMenuButton("cmdSiwake", QStringLiteral("4) 汇总分类"), QStringLiteral("登录帐套的汇总分类。"), 1, 0);
  cmdTekiyou = addMenuButton("cmdTekiyou", QStringLiteral("5) 摘要管理"), QStringLiteral("登录帐套的摘要项目。"), 1, 1);
  cmdPassword = addMenuButton("cmdPassword", QStringLiteral("6) 设置密码"), QStringLiteral("设置或修改密码。"), 1, 2);

  connect(cmdKaisyaJoho, &QPushButton::clicked, this, &SyokiSetMenu::cmdKaisyaJoho_Click);
  connect(cmdKisyuZandaka, &QPushButton::clicked, this, [this] { openLinked(screens::InpKisyuZandaka); });
  connect(cmdKanjyoKamoku, &QPushButton::clicked, this, [this] { openLinked(screens::prtKanjoKamokuSet); });
  connect(cmdSiwake, &QPushButton::clicked, this, [this] { openLinked(screens::InpIkkatuSiwake); });
  connect(cmdTekiyou, &QPushButton::clicked, this, [this] { openLinked(screens::InpTekiyouTouroku); });
  connect(cmdPassword, &QPushButton::clicked, this, &SyokiSetMenu::cmdPassword_Click);
}

void SyokiSetMenu::cmdKaisyaJoho_Click() {
  // The books record screen opens in edit mode for the current set.
  RequireScreenLinked(screens::InpKaisyaJoho);
  // BooksRecordMode::Edit is passed as the screen choice, and the menu is hidden as it is for the
  // other buttons.
  openLinked(screens::InpKaisyaJoho, ui::OpenerMode::Hide, BooksRecordMode::Edit);
}

void SyokiSetMenu::cmdPassword_Click() {
  // The password screen leaves the menu visible but disabled.
  RequireScreenLinked(screens::Password);
  openLinked(screens::Password, ui::OpenerMode::Disable);
}

QString SyokiSetMenu::readMeText() const {
  // The numbers in the text match the button captions' prefixes 1) to 6), and CR LF separates its
  // three lines.
  return QStringLiteral("初次使用时请先设置账套选项。\r\n"
                        "按从1)到6)的顺序进行设置。对1)设置完毕后，就可以使用“日间结算”录入数据。"
                        "如果没有期初余额，可以不录入。\r\n"
                        "会计科目、汇总分类、摘要和密码等可随时登录。");
}

// Opened with a null opener; closing the menu still shows the main window through restoreOpener.
SyokiSetMenu* ShowSyokiSetMenu() { return ui::Screen::open<SyokiSetMenu>(nullptr); }

}  // namespace quilbo::shell
