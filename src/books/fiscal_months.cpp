/*
 * Lists a set's fiscal months from T_DAY_INPUT in INYM order, stopping at the books record's
 * KIMATU month, each with its OUTYM label and month key; FiscalMonthsOfSet turns a failed read
 * into a Result.
 */
#include "books/fiscal_months.h"

#include "ledger/books_record.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

namespace quilbo::books {

namespace {

QList<FiscalMonth> MonthsOfSet(const QString& cid) {
  db::Connection& c = db::DbConnection();
  const QString kimatu = ledger::ReadBooksRecordCopy().kimatu;
  QList<FiscalMonth> months;
  db::Reader r = c.read(QStringLiteral("SELECT INYM, OUTYM FROM T_DAY_INPUT WHERE CID = ? ORDER BY INYM"), {cid});
  while (r.next()) {
    const QString inym = r.text(0);
    // The month of KIMATU itself is listed ('yyyy/mm' sorts before its days).
    if (inym > kimatu) break;
    const QString label = r.text(1);
    // The key is the month parsed from the label, or INYM when the label gives none.
    months.append({label, dates::MonthFromLabel(label).value_or(inym)});
  }
  return months;
}

}  // namespace

Result FiscalMonthsOfSet(const QString& cid, QList<FiscalMonth>& out, const QString& procedure) {
  // out is assigned only after the whole read succeeds, so a failure leaves it as it was.
  return ResultOf(procedure, [&] { out = MonthsOfSet(cid); });
}

}  // namespace quilbo::books
