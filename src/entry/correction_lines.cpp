#include "entry/correction_lines.h"

#include "platform/db/connection.h"
#include "platform/text/text_routines.h"

namespace quilbo::entry {

using text::TrimBlanks;

namespace {

QList<CorrectionLine> ReadLines(LedgerKind kind, int currentYear) {
  const bool sub = kind == LedgerKind::Sub;
  // The sub-ledger names the line's own account (KMNAME) and its
  // sub-account (HOCODE, HONAME); the general ledger the counter account's
  // code and sub-account. A sub-ledger row carries the amounts of the other
  // account's ledger: what credits that account debits the sub-account, so
  // its credit (KSKIN) is shown as debit, as the printed sub-ledger does.
  const QString sql = sub ? QStringLiteral(
                                "SELECT SIDAY, DENNO, KMNAME, AINAME, TEKIYO, KSKIN, KRKIN, HOCODE, HONAME "
                                "FROM T_SKANSUBMT_OUT WHERE DENNO <> '0' AND DENMENO <> '0' "
                                "ORDER BY SIDAY, DENMENO, rowid")
                          : QStringLiteral(
                                "SELECT SIDAY, DENNO, AICODE, AINAME, TEKIYO, KRKIN, KSKIN, AIHOCODE, AIHONAME "
                                "FROM T_SKANMT_OUT WHERE DENNO <> '0' AND DENMENO <> '0' "
                                "ORDER BY SIDAY, DENMENO, rowid");
  QList<CorrectionLine> lines;
  db::Reader r = db::DbConnection().read(sql);
  while (r.next()) {
    CorrectionLine l;
    l.day = text::NormalizeDateText(r.text(0), currentYear);
    l.voucherNo = TrimBlanks(r.text(1));
    l.account = sub ? TrimBlanks(r.text(2)) + u'/' + TrimBlanks(r.text(3))
                    : TrimBlanks(r.text(2)) + QStringLiteral("  ") + TrimBlanks(r.text(3));
    l.description = TrimBlanks(r.text(4));
    l.debit = r.money(5);
    l.credit = r.money(6);
    l.subAccount = TrimBlanks(r.text(7)) + u' ' + TrimBlanks(r.text(8));
    lines << l;
  }
  return lines;
}

}  // namespace

QString VoucherNumberText(const QString& voucherNo) {
  const QString t = TrimBlanks(voucherNo);
  bool number = !t.isEmpty();
  for (QChar c : t) number = number && c >= u'0' && c <= u'9';
  if (!number) return t;
  // Leading zeros go first, so that "000012" is voucher "00012" as well.
  qsizetype first = 0;
  while (first < t.size() - 1 && t[first] == u'0') ++first;
  return t.mid(first).rightJustified(5, u'0');
}

namespace {

LineVoucher FindVoucher(const QString& cid, const QString& day, const QString& voucherNo) {
  LineVoucher v;
  db::Reader r =
      db::DbConnection().read(QStringLiteral("SELECT DENCODE FROM T_SIWAKE WHERE CID = ? AND DENNO = ? AND DENDAY = ?"),
                              {cid, VoucherNumberText(voucherNo), day});
  if (r.next()) {
    v.found = true;
    v.dencode = r.text(0);
  }
  return v;
}

}  // namespace

Result ReadCorrectionLines(LedgerKind kind, int currentYear, QList<CorrectionLine>& out, const QString& procedure) {
  return ResultOf(procedure, [&] { out = ReadLines(kind, currentYear); });
}

Result FindLineVoucher(const QString& cid, const QString& day, const QString& voucherNo, LineVoucher& out,
                       const QString& procedure) {
  return ResultOf(procedure, [&] { out = FindVoucher(cid, day, voucherNo); });
}

}  // namespace quilbo::entry
