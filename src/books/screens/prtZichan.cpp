/*
 * Fills AnnualScreen's Design for the annual balance sheet: kind BalanceSheet, name prtZichan and
 * the texts the base shows.
 */
#include "books/screens/prtZichan.h"

namespace quilbo::books {

prtZichan::prtZichan()
    : AnnualScreen(Design{
          AnnualKind::BalanceSheet,
          QStringLiteral("prtZichan"),
          QStringLiteral("借贷对照表打印预览。"),
          QStringLiteral("打印资产负债表。"),
          QStringLiteral("年终申报用资产负债表。\n\n按财会年企01表编制，可直接使用本表进行年终申报。"),
          QStringLiteral("打印资产负债表。\n用B4纸打印。\n单击“打印预览”就会显示一览表。"),
      }) {}

}  // namespace quilbo::books
