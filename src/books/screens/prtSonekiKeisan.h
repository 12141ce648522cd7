#pragma once
// The monthly profit and loss report "损益报表": for the chosen month the
// sales, the cost of sales, the expenses and the results down to the profit
// of the year and the undistributed profit, each with the year so far and
// the month, built into T_TOTAL_MEISAI and T_TOTAL1 and handed to the report
// "R_PS". Opened from the books menu, which it shows again when it closes.
#include "books/screens/StatementScreen.h"

namespace quilbo::books {

class prtSonekiKeisan : public StatementScreen {
  Q_OBJECT
 public:
  prtSonekiKeisan();
};

}  // namespace quilbo::books
