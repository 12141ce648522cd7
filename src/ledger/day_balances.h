#pragma once
// The running cash balances of the day vouchers and the range of vouchers
// the day sheet may show. Neither opens a transaction; a failure returns the
// standard error box naming the procedure, leaving the rollback to the
// caller.
#include <QString>

#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::ledger {

// Shifts YDAYZAN and DAYZAN of every voucher of set cid dated day
// ('yyyy/mm/dd') or later. With DayBalanceChange::NewOpening (the opening
// balances) amount is the new balance brought forward into day and the
// shift is amount minus that day's first voucher's YDAYZAN; with Shift
// amount is the shift itself. A day without a voucher changes nothing.
enum class DayBalanceChange { Shift, NewOpening };
Result UpdateSiwakeZandaka(const QString& cid, const QString& day, Money amount,
                           DayBalanceChange change = DayBalanceChange::Shift);

// The vouchers the day sheet may show, by DENCODE: the screens keep it as
// the run's MinDenCode and MaxDenCode.
struct VoucherRange {
  QString minDenCode;
  QString maxDenCode;
};

// The lowest and highest DENCODE of set cid, both empty when it has no
// voucher; range is untouched when the read fails.
Result GetMinMaxSiwakeDenCode(const QString& cid, VoucherRange& range);

}  // namespace quilbo::ledger
