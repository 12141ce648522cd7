/*
 * Fills StatementScreen's Design for the monthly profit and loss report. totalsBox is false, so a
 * failed totals refresh ends the print without a box.
 */
#include "books/screens/prtSonekiKeisan.h"

namespace quilbo::books {

prtSonekiKeisan::prtSonekiKeisan()
    : StatementScreen(Design{
          StatementKind::ProfitAndLoss,
          QStringLiteral("prtSonekiKeisan"),
          QStringLiteral("损 益 报 表"),
          QStringLiteral("选择年月"),
          QStringLiteral("请指定对象年月。"),
          QStringLiteral("损益报表打印预览。"),
          QStringLiteral("打印损益报表。"),
          QStringLiteral("打印损益报表。\n用A4纸打印。\n在下拉框中选择日期，单击“打印预览”就会显示一览表。"),
          false,
      }) {}

}  // namespace quilbo::books
