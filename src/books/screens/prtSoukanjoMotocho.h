#pragma once
// The general-ledger screen "总账": for the chosen months and accounts, one
// ledger per account (carry-forward "结转余额", then every line with its
// running balance) built into T_SKANMT_OUT and handed to the report
// "R_KANJYOMOTOTYO" for preview or print. Opened from the ledger menu, which
// it shows again when it closes.
#include "books/screens/LedgerScreen.h"

namespace quilbo::books {

class prtSoukanjoMotocho : public LedgerScreen {
  Q_OBJECT
 public:
  prtSoukanjoMotocho();
  void print_data(int mode) override;
};

}  // namespace quilbo::books
