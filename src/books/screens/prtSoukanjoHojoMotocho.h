#pragma once
// The sub-ledger screen "辅助账": the controls, keys and range check of the
// general ledger; its report "R_HOJOMOTOTYO" shows one ledger per
// sub-account, built into T_SKANSUBMT_OUT from the general ledger of the
// same choices. Opened from the ledger menu, which it shows again when it
// closes.
#include "books/screens/LedgerScreen.h"

namespace quilbo::books {

class prtSoukanjoHojoMotocho : public LedgerScreen {
  Q_OBJECT
 public:
  prtSoukanjoHojoMotocho();
  void print_data(int mode) override;
};

}  // namespace quilbo::books
