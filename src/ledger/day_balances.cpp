#include "ledger/day_balances.h"

#include "platform/core/run_state.h"
#include "platform/db/connection.h"

namespace quilbo::ledger {

bool UpdateSiwakeZandaka(const QString& day, Money amount, DayBalanceChange change) {
  try {
    db::Connection& c = db::DbConnection();
    const QString cid = Run().CurrentCID;
    Money shift = amount;
    {
      db::Reader r = c.read(
          QStringLiteral("SELECT YDAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY = ? ORDER BY DENCODE"), {cid, day});
      if (!r.next()) return true;
      if (change == DayBalanceChange::NewOpening) shift = amount - r.money(0);
    }
    c.exec(QStringLiteral("UPDATE T_SIWAKE SET YDAYZAN = YDAYZAN + ?, DAYZAN = DAYZAN + ? "
                          "WHERE CID = ? AND DENDAY >= ?"),
           {db::Bind(shift), db::Bind(shift), cid, day});
    return true;
  } catch (const db::DbError& e) {
    db::ReportStandardError(e, QStringLiteral("UpdateSiwakeZandaka"));
    return false;
  }
}

bool GetMinMaxSiwakeDenCode() {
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
    return true;
  } catch (const db::DbError& e) {
    db::ReportStandardError(e, QStringLiteral("GetMinMaxSiwakeDenCode"));
    return false;
  }
}

}  // namespace quilbo::ledger
