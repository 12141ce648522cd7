#pragma once
// The monthly balance sheet "借贷对照表": for the chosen month every balance-
// sheet account's balance brought forward, the month's debit and credit and
// the balance at the month's end, with the subtotals of the chart, built
// into T_TOTAL_MEISAI and T_TOTAL1 and handed to the report "R_TS". Opened
// from the books menu, which it shows again when it closes.
#include "books/screens/StatementScreen.h"

namespace quilbo::books {

class prtTaisyakuTaisyo : public StatementScreen {
  Q_OBJECT
 public:
  prtTaisyakuTaisyo();
  QPushButton* cmdHojoHyoji;  // "帐目预览(H)": always disabled
};

}  // namespace quilbo::books
