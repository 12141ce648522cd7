/*
 * Builds the ledger menu as nine buttons and sends each press on. Eight of them open screens
 * reached by name through the screen links. The printer button opens the printer choice by its
 * type and disables the menu rather than hiding it. Before the day sheet opens, the current set's
 * voucher range is read into the shared run state, so the day sheet starts with its limits in
 * place; if that read fails, the menu stays as it is and nothing opens.
 */
#include "shell/screens/InOutMenu.h"

#include <QPushButton>

#include "ledger/day_balances.h"
#include "platform/core/run_state.h"
#include "screen_platform/ui/messages.h"
#include "shell/screens/SetUsePrinter.h"
#include "screen_links/screen_links.h"

namespace quilbo::shell {

InOutMenu::InOutMenu() : MenuScreen(QStringLiteral("InOutMenu"), QStringLiteral("账簿管理")) {
  // Odd numbers on the left, even on the right, "9)" alone in the fifth row.
  cmdInpSokko = addMenuButton("cmdInpSokko", QStringLiteral("1) 日间结算"), QStringLiteral("录入每天的财会数据。"), 0, 0);
  cmdSiwakeNikki = addMenuButton("cmdSiwakeNikki", QStringLiteral("2) 日记账"), QStringLiteral("显示/打印日记帐。"), 0, 1);
  cmdSoukanjo = addMenuButton("cmdSoukanjo", QStringLiteral("3) 总账"), QStringLiteral("显示/打印总帐。"), 1, 0);
  cmdHojo = addMenuButton("cmdHojo", QStringLiteral("4) 辅助账"), QStringLiteral("显示/打印辅助帐。"), 1, 1);
  cmdTaisyakuTaisyo =
      addMenuButton("cmdTaisyakuTaisyo", QStringLiteral("5) 借贷对照表"), QStringLiteral("显示/打印借贷对照表。"), 2, 0);
  cmdSonekiKeisan =
      addMenuButton("cmdSonekiKeisan", QStringLiteral("6) 损益报表"), QStringLiteral("显示/打印损益报表。"), 2, 1);
  cmdZichan = addMenuButton("cmdZichan", QStringLiteral("7) 资产负债表"), QStringLiteral("显示/打印资产负债表。"), 3, 0);
  cmdLirun = addMenuButton("cmdLirun", QStringLiteral("8) 利润及利润分配表"), QStringLiteral("显示/打印利润及利润分配表。"),
                           3, 1);
  Command1 = addMenuButton("Command1", QStringLiteral("9) 选择打印机"), QStringLiteral("选择打印账簿和报表时使用的打印机。"),
                           4, 0);

  connect(cmdInpSokko, &QPushButton::clicked, this, &InOutMenu::cmdInpSokko_Click);
  // These lambdas pass a name from screens, not a type, so this menu needs none of those screens'
  // libraries; each lambda captures this only to call openLinked.
  connect(cmdSiwakeNikki, &QPushButton::clicked, this, [this] { openLinked(screens::prtSiwakeNikki); });
  connect(cmdSoukanjo, &QPushButton::clicked, this, [this] { openLinked(screens::prtSoukanjoMotocho); });
  connect(cmdHojo, &QPushButton::clicked, this, [this] { openLinked(screens::prtSoukanjoHojoMotocho); });
  connect(cmdTaisyakuTaisyo, &QPushButton::clicked, this, [this] { openLinked(screens::prtTaisyakuTaisyo); });
  connect(cmdSonekiKeisan, &QPushButton::clicked, this, [this] { openLinked(screens::prtSonekiKeisan); });
  connect(cmdZichan, &QPushButton::clicked, this, [this] { openLinked(screens::prtZichan); });
  connect(cmdLirun, &QPushButton::clicked, this, [this] { openLinked(screens::prtLirun); });
  connect(Command1, &QPushButton::clicked, this, &InOutMenu::Command1_Click);
}

void InOutMenu::cmdInpSokko_Click() {
  RequireScreenLinked(screens::InpSokkoSiwake);
  // The day sheet keeps to the set's voucher range; a failed read shows its
  // own box and nothing opens.
  ledger::VoucherRange range;
  if (!ui::ShowResult(ledger::GetMinMaxSiwakeDenCode(Run().CurrentCID, range))) return;
  // The range is written to the shared run state only after a successful read; a failed read
  // leaves the previous MinDenCode and MaxDenCode in place.
  Run().MinDenCode = range.minDenCode;
  Run().MaxDenCode = range.maxDenCode;
  // DaySheetReturn::LedgerMenu sends the day sheet back to this menu when it closes; ShowInOutMenu
  // is that return.
  openLinked(screens::InpSokkoSiwake, ui::OpenerMode::Hide, DaySheetChoices{true, DaySheetReturn::LedgerMenu});
}

// The printer choice belongs to this shell, so it opens by type, without the screen links; Disable
// keeps the menu in view but out of use while the choice is open.
void InOutMenu::Command1_Click() { ui::Screen::open<SetUsePrinter>(this, ui::OpenerMode::Disable); }

QString InOutMenu::readMeText() const {
  return QStringLiteral("使用日间结算，录入每天的收支情况。\r\n\r\n"
                        "日记账等其他账簿如有必要可打印出来。");
}

// There is no opener here, so no screen is hidden or disabled; if the menu is already loaded it is
// only shown again.
InOutMenu* ShowInOutMenu() { return ui::Screen::open<InOutMenu>(nullptr); }

}  // namespace quilbo::shell
