/*
 * Fills StatementScreen's Design for the monthly balance sheet. totalsBox is true, so a failed
 * totals refresh shows its box. It also adds the disabled account-view button to the base's button
 * row.
 */
#include "books/screens/prtTaisyakuTaisyo.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "screen_platform/ui/screen_parts.h"

namespace quilbo::books {

prtTaisyakuTaisyo::prtTaisyakuTaisyo()
    : StatementScreen(Design{
          StatementKind::BalanceSheet,
          QStringLiteral("prtTaisyakuTaisyo"),
          QStringLiteral("借贷对照表"),
          QStringLiteral("对象年月"),
          QStringLiteral("指定对象年月。"),
          QStringLiteral("借贷对照表打印预览。"),
          QStringLiteral("打印借贷对照表。"),
          QStringLiteral("打印借贷对照表。\n用A4纸打印。\n在下拉框中选择日期，单击“打印预览”就会显示一览表。"),
          true,
      }) {
  cmdHojoHyoji = ui::MakeButton("cmdHojoHyoji", QStringLiteral("帐目预览(H)"), QStringLiteral("查看借贷对照表。"), QSize(0, 0));
  cmdHojoHyoji->setEnabled(false);
  // Position 2 places it after the first two buttons of the row, preview and print.
  buttons_->insertWidget(2, cmdHojoHyoji);
}

}  // namespace quilbo::books
