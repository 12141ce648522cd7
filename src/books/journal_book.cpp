#include "books/journal_book.h"

#include <QVariantList>

#include "ledger/row_writers.h"
#include "platform/db/connection.h"

namespace quilbo::books {


namespace {

// A text column as the book prints it: trimmed, absent as empty.
QString Text(const QString& column) { return QStringLiteral("COALESCE(trim(%1), '')").arg(column); }

// The four account columns of one side ("KR" debit, "KS" credit): user code,
// sub-account code, account name, sub-account name. The chart is looked up
// by the account key; a key the chart does not hold shows itself and
// "没有科目". The chart's keys are not enforced, so each lookup takes the
// first row.
QString SideAccountColumns(const QString& side) {
  const QString ko = QStringLiteral("trim(m.%1KOCODE)").arg(side);
  const QString ho = QStringLiteral("trim(m.%1HOKOCODE)").arg(side);
  const QString chart = QStringLiteral("(SELECT COALESCE(trim(k.%1), '') FROM T_KANJO k WHERE k.KOCODE = %2 LIMIT 1)");
  const QString sub = QStringLiteral(
      "(SELECT COALESCE(trim(h.%1), '') FROM T_HOJOKAMOKU h "
      "WHERE h.CID = p.cid AND h.KANKOCODE = %2 AND h.HOKOCODE = %3 LIMIT 1)");
  const QString noAccount = QStringLiteral("CASE WHEN %1 = '000' THEN '' ELSE %2 END");
  const QString noSub = QStringLiteral("CASE WHEN COALESCE(%1, '') = '' THEN '' ELSE COALESCE(%2, '') END");
  return QStringList{
      noAccount.arg(ko, QStringLiteral("COALESCE(%1, COALESCE(%2, ''))").arg(chart.arg(QStringLiteral("KMCODE"), ko), ko)),
      noSub.arg(ho, sub.arg(QStringLiteral("HOCODE"), ko, ho)),
      noAccount.arg(ko, QStringLiteral("COALESCE(%1, '没有科目')").arg(chart.arg(QStringLiteral("KANNAME"), ko))),
      noSub.arg(ho, sub.arg(QStringLiteral("HONAME"), ko, ho)),
  }
      .join(QStringLiteral(",\n  "));
}

// One side's class, kind, tax account, tax amount and amount.
QString SideLineColumns(const QString& side) {
  return QStringList{Text(QStringLiteral("m.%1BUKBN").arg(side)), Text(QStringLiteral("m.%1TKBN").arg(side)),
                     Text(QStringLiteral("m.%1TKOCODE").arg(side)), QStringLiteral("COALESCE(m.%1TKIN, 0)").arg(side),
                     QStringLiteral("COALESCE(m.%1KIN, 0)").arg(side)}
      .join(QStringLiteral(", "));
}

// The vouchers of the range and their lines: p binds the set, the first and
// last voucher number and the first and last day. Numbers compare as numbers,
// so a number stored without its zeros still belongs to its range.
const char* kRangeLines = R"SQL(
FROM (SELECT ? AS cid, ? AS n1, ? AS n2, ? AS d1, ? AS d2) p
JOIN T_SIWAKE s ON s.CID = p.cid AND s.DENDAY BETWEEN p.d1 AND p.d2
  AND CAST(s.DENNO AS INTEGER) BETWEEN p.n1 AND p.n2
JOIN T_SI_MEISAI m ON m.CID = p.cid AND m.DENCODE = s.DENCODE
)SQL";

// 'yyyy/mm/dd' -> 'yy.mm.dd'; anything else as it is.
QString ShortDay(const QString& column) {
  return QStringLiteral(
             "CASE WHEN trim(%1) GLOB '[0-9][0-9][0-9][0-9]/[0-9][0-9]/[0-9][0-9]' "
             "THEN substr(trim(%1), 3, 2) || '.' || substr(trim(%1), 6, 2) || '.' || substr(trim(%1), 9, 2) "
             "ELSE COALESCE(trim(%1), '') END")
      .arg(column);
}

// One INSERT ... SELECT: the database formats and looks up every line in
// one pass, instead of a query and an insert per line. Rows are written in
// print order (the report prints them in the order they were written).
QString BuildStatement() {
  const QString kr = QStringLiteral("KR"), ks = QStringLiteral("KS");
  const QStringList values = {Text(QStringLiteral("m.CID")),
                              ShortDay(QStringLiteral("m.SIDAY")),
                              QStringLiteral("CAST(CAST(s.DENNO AS INTEGER) AS TEXT)"),
                              Text(QStringLiteral("m.DENMENO")),
                              Text(QStringLiteral("m.SISYU")),
                              SideAccountColumns(kr),
                              SideLineColumns(kr),
                              SideAccountColumns(ks),
                              SideLineColumns(ks),
                              Text(QStringLiteral("m.TEKIYO"))};
  return QStringLiteral(
             "INSERT INTO T_SIALL_OUT (CID, SIDAY, DENNO, DENMENO, SISYU, KRKMCODE, KRHOCODE, KRKANNAME, KRHONAME, "
             "KRBUKBN, KRTKBN, KRTKOCODE, KRTKIN, KRKIN, KSKMCODE, KSHOCODE, KSKANNAME, KSHONAME, KSBUKBN, KSTKBN, "
             "KSTKOCODE, KSTKIN, KSKIN, TEKIYO)\nSELECT ") +
         values.join(QStringLiteral(",\n  ")) + QString::fromUtf8(kRangeLines) +
         QStringLiteral("ORDER BY m.DENCODE, m.DENMENO");
}

QVariantList Params(const QString& cid, const JournalRange& r) {
  return {cid, r.fromNumber.toLongLong(), r.toNumber.toLongLong(), r.firstDate, r.lastDate};
}

}  // namespace

QString PrintedVoucherNumber(const QString& number) { return QString::number(number.trimmed().toLongLong()); }

Result ReadJournalVouchers(const QString& cid, std::vector<JournalVoucher>& out, const QString& procedure) {
  return ResultOf(procedure, [&] {
    std::vector<JournalVoucher> vouchers;
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT DENDAY, DENNO FROM T_SIWAKE WHERE CID = ? ORDER BY DENDAY, DENCODE"), {cid});
    while (r.next()) vouchers.push_back({r.text(0).trimmed(), static_cast<int>(r.text(1).trimmed().toLongLong())});
    out = std::move(vouchers);
  });
}

Result JournalBook::voucherExists(const QString& cid, const QString& number, const QString& day, bool& exists,
                                  const QString& procedure) {
  return ResultOf(procedure, [&] {
    exists = db::DbConnection()
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = ? AND DENDAY = ? "
                                        "AND CAST(DENNO AS INTEGER) = ?"),
                         {cid, day, number.toLongLong()})
                 .toLongLong() > 0;
  });
}

Result JournalBook::hasLines(bool& has, const QString& procedure) const {
  return ResultOf(procedure, [&] {
    has = db::DbConnection()
              .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 ") + QString::fromUtf8(kRangeLines) + QStringLiteral(")"),
                      Params(cid_, range_))
              .toBool();
  });
}

Result JournalBook::build() const {
  db::Connection& c = db::DbConnection();
  try {
    db::Transaction t(c);
    c.exec(QStringLiteral("DELETE FROM T_SIALL_OUT"));
    c.exec(BuildStatement(), Params(cid_, range_));
    if (Result r = ledger::WritePrintKomokuTable(
            ledger::RowValues({QString(), QString(), QString(), QString(), QString(), range_.firstDate,
                               range_.lastDate, PrintedVoucherNumber(range_.fromNumber),
                               PrintedVoucherNumber(range_.toNumber)}),
            QStringLiteral("T_PRINTKOMOKU"));
        !r)
      return r;
    t.commit();
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("PrintShiwakeDen"));
  }
}

}  // namespace quilbo::books
