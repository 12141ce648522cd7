/*
 * Shifts the running cash balances of the day vouchers and reads the range of voucher codes; each
 * routine catches Failure and turns it into a Result naming itself.
 */
#include "ledger/day_balances.h"

#include "platform/db/connection.h"

namespace quilbo::ledger {

Result UpdateSiwakeZandaka(const QString& cid, const QString& day, Money amount, DayBalanceChange change) {
  try {
    db::Connection& c = db::DbConnection();
    Money shift = amount;
    {
      db::Reader r = c.read(
          QStringLiteral("SELECT YDAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY = ? ORDER BY DENCODE"), {cid, day});
      // A day without a voucher returns before any update.
      if (!r.next()) return Result();
      // For example, a first voucher (by DENCODE) with YDAYZAN 500 and a new opening of 800 give a
      // shift of 300, added to that day and every later day.
      if (change == DayBalanceChange::NewOpening) shift = amount - r.money(0);
    }
    c.exec(QStringLiteral("UPDATE T_SIWAKE SET YDAYZAN = YDAYZAN + ?, DAYZAN = DAYZAN + ? "
                          "WHERE CID = ? AND DENDAY >= ?"),
           {db::Bind(shift), db::Bind(shift), cid, day});
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("UpdateSiwakeZandaka"));
  }
}

Result GetMinMaxSiwakeDenCode(const QString& cid, VoucherRange& range) {
  try {
    db::Reader r =
        db::DbConnection().read(QStringLiteral("SELECT MIN(DENCODE), MAX(DENCODE) FROM T_SIWAKE WHERE CID = ?"), {cid});
    VoucherRange read;
    if (r.next()) read = {r.text(0), r.text(1)};
    // range is written only after the read has succeeded.
    range = read;
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("GetMinMaxSiwakeDenCode"));
  }
}

}  // namespace quilbo::ledger
