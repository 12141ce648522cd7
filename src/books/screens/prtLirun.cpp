/*
 * Fills AnnualScreen's Design for the profit statement: kind ProfitStatement, object name prtLirun
 * and the texts the base shows. The screen has no code of its own.
 */
#include "books/screens/prtLirun.h"

namespace quilbo::books {

prtLirun::prtLirun()
    : AnnualScreen(Design{
          AnnualKind::ProfitStatement,
          QStringLiteral("prtLirun"),
          QStringLiteral("利润及利润分配表打印预览。"),
          QStringLiteral("打印利润及利润分配表。"),
          QStringLiteral("年终申报用利润及利润分配表。\n\n按财会年企02表编制，可直接使用本表进行年终申报。"),
          QStringLiteral("打印利润及利润分配表。\n用B4纸打印。\n单击“打印预览”就会显示一览表。"),
      }) {}

}  // namespace quilbo::books
