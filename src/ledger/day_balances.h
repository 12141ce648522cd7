#pragma once
// The running cash balances of the day vouchers and the range of vouchers
// the day sheet may show. Neither opens a transaction; a failure returns the
// standard error box naming the procedure, leaving the rollback to the
// caller.
#include <QString>

#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::ledger {

// Shifts YDAYZAN and DAYZAN of every voucher of the current set dated day
// ('yyyy/mm/dd') or later. With DayBalanceChange::NewOpening (the opening
// balances) amount is the new balance brought forward into day and the
// shift is amount minus that day's first voucher's YDAYZAN; with Shift
// amount is the shift itself. A day without a voucher changes nothing.
enum class DayBalanceChange { Shift, NewOpening };
Result UpdateSiwakeZandaka(const QString& day, Money amount, DayBalanceChange change = DayBalanceChange::Shift);

// Sets MinDenCode and MaxDenCode to the lowest and highest DENCODE of the
// current set, both empty when it has no voucher.
Result GetMinMaxSiwakeDenCode();

}  // namespace quilbo::ledger
