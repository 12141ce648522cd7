#include "ledger/day_balances.h"

#include "platform/core/run_state.h"
#include "platform/db/connection.h"

namespace quilbo::ledger {

Result UpdateSiwakeZandaka(const QString& day, Money amount, DayBalanceChange change) {
  try {
    db::Connection& c = db::DbConnection();
    const QString cid = Run().CurrentCID;
    Money shift = amount;
    {
      db::Reader r = c.read(
          QStringLiteral("SELECT YDAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY = ? ORDER BY DENCODE"), {cid, day});
      if (!r.next()) return Result();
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

Result GetMinMaxSiwakeDenCode() {
  try {
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT MIN(DENCODE), MAX(DENCODE) FROM T_SIWAKE WHERE CID = ?"), {Run().CurrentCID});
    QString low, high;
    if (r.next()) {
      low = r.text(0);
      high = r.text(1);
    }
    Run().MinDenCode = low;
    Run().MaxDenCode = high;
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("GetMinMaxSiwakeDenCode"));
  }
}

}  // namespace quilbo::ledger
