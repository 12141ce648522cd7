#pragma once
// The annual balance sheet "资产负债表" (form 年企01表, B4): the balances at
// the start of the fiscal year and at its end, handed to the report
// "R_ZICHAN". Opened from the books menu, which it shows again when it
// closes.
#include "books/screens/AnnualScreen.h"

namespace quilbo::books {

class prtZichan : public AnnualScreen {
  Q_OBJECT
 public:
  prtZichan();
};

}  // namespace quilbo::books
