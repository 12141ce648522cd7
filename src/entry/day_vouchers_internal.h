#pragma once
// The day-voucher lookup as the entry logic uses it inside its own
// operations, where a failed read ends the operation: the operation catches
// the Failure and names itself in the box. Screens read a voucher through
// ReadDayVoucher (day_vouchers.h).
#include <QString>

#include "entry/day_vouchers.h"

namespace quilbo::entry {

// The first voucher of set cid whose column equals value, by DENCODE.
// Throws Failure when the read fails.
VoucherLookup FindDayVoucher(const QString& cid, VoucherColumn column, const QString& value);

}  // namespace quilbo::entry
