#pragma once
// The annual profit and profit-distribution statement "利润及利润分配表"
// (form 年企02表, B4): the current fiscal year against the previous one,
// handed to the report "R_LIRUN". Opened from the books menu, which it shows
// again when it closes.
#include "books/screens/AnnualScreen.h"

namespace quilbo::books {

class prtLirun : public AnnualScreen {
  Q_OBJECT
 public:
  prtLirun();
};

}  // namespace quilbo::books
