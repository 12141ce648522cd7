#include "books/ledger_book.h"

#include <QVariantList>

#include "ledger/monthly_totals.h"
#include "ledger/row_writers.h"
#include "platform/db/connection.h"

namespace quilbo::books {


namespace {

// The statements below are one INSERT ... SELECT each: the rows, their order
// and their running balances are computed by the database in one pass over
// the journal lines of the months, instead of a query and an insert per
// account and per row. Their shape is what makes them fast: every look-up
// is a join to a small table built once (not a query per line), and the
// ledgers' rows run in one stream whose window order is the final order, so
// the lines are sorted once. Each journal line is fetched once for both its
// sides: CROSS JOIN keeps the lines the outer loop.
//
// Common parts:
//   p    the choices, bound once: set, opening month, first and last month,
//        first and last account code.
//   acc  the ledger accounts with their carry-forward balance on their own
//        side: from the latest totals row not after the first month, the
//        cumulative totals less that month's own totals when the row is the
//        first month's, else its cumulative totals.
//   kn, hn, vm  the chart's codes and names by account, the set's
//        sub-account codes and names by account and sub-account, and the
//        set's voucher numbers by voucher: one row per key, the first one
//        stored (as a look-up of the first match reads them).
//   mv   one row per side of a journal line of the months that books to a
//        ledger account (the debit side first), with its voucher's number
//        (a line whose voucher is missing has no place in a ledger), the
//        counter account and sub-account named as the chart and the
//        sub-accounts hold them, and the change of the account's balance.
const char* kCommon = R"SQL(
WITH p(cid, op, st, en, lo, hi) AS (SELECT ?, ?, ?, ?, ?, ?),
acc AS MATERIALIZED (
  SELECT k.KOCODE AS KO, trim(k.KMCODE) AS KM, trim(k.KANNAME) AS NM, k.TAIKBN AS TAI,
    (CASE WHEN k.TAIKBN = '0' THEN 1 ELSE -1 END) *
    (SELECT CASE WHEN t.DATEYM = p.st THEN (t.KRRUI - t.KRTOTAL) - (t.KSRUI - t.KSTOTAL)
                 ELSE t.KRRUI - t.KSRUI END
       FROM T_TUKIKAN t
      WHERE t.CID = p.cid AND t.KANKOCODE = k.KOCODE AND t.DATEYM BETWEEN p.op AND p.st
      ORDER BY t.DATEYM DESC LIMIT 1) AS CARRY
  FROM p, T_KANJO k
  WHERE k.SYORIKBN = '0' AND k.KMCODE BETWEEN p.lo AND p.hi AND k.KOCODE NOT IN ('202', '258')
    AND EXISTS (SELECT 1 FROM T_TUKIKAN t
                 WHERE t.CID = p.cid AND t.KANKOCODE = k.KOCODE AND t.DATEYM BETWEEN p.op AND p.st)
),
kn AS MATERIALIZED (
  SELECT x.KOCODE AS K, trim(x.KMCODE) AS KM, trim(x.KANNAME) AS NM, MIN(x.rowid) FROM T_KANJO x GROUP BY x.KOCODE
),
hn AS MATERIALIZED (
  SELECT h.KANKOCODE AS K, h.HOKOCODE AS H, trim(h.HOCODE) AS HC, trim(h.HONAME) AS HN, MIN(h.rowid)
  FROM p, T_HOJOKAMOKU h WHERE h.CID = p.cid GROUP BY h.KANKOCODE, h.HOKOCODE
),
vm AS MATERIALIZED (
  SELECT v.DENCODE AS DC, v.DENNO AS DN, MIN(v.rowid) FROM p, T_SIWAKE v WHERE v.CID = p.cid GROUP BY v.DENCODE
),
sides(J) AS (VALUES (0), (1)),
mv AS (
  SELECT a.KO, a.KM, a.NM, a.CARRY, s.J AS JUN, m.DENCODE AS DC, trim(m.DENMENO) AS DM, m.SIDAY AS SD,
    CAST(vm.DN AS INTEGER) AS DNI,
    CASE s.J WHEN 0 THEN m.KRAICODE ELSE m.KSAICODE END AS AI,
    CASE s.J WHEN 0 THEN m.KRAIHOCODE ELSE m.KSAIHOCODE END AS AIHO,
    CASE s.J WHEN 0 THEN m.KSAICODE ELSE m.KRAICODE END AS OAI,
    CASE s.J WHEN 0 THEN m.KSAIHOCODE ELSE m.KRAIHOCODE END AS OAIHO,
    trim(m.TEKIYO) AS TE,
    CASE s.J WHEN 0 THEN m.KRKIN + m.KRTKIN ELSE 0 END AS KR,
    CASE s.J WHEN 0 THEN 0 ELSE m.KSKIN + m.KSTKIN END AS KS,
    CASE s.J WHEN 0 THEN CASE WHEN a.TAI = '0' THEN m.KRKIN + m.KRTKIN ELSE -(m.KRKIN + m.KRTKIN) END
             ELSE CASE WHEN a.TAI = '0' THEN -(m.KSKIN + m.KSTKIN) ELSE m.KSKIN + m.KSTKIN END END AS DELTA,
    COALESCE(kn.KM, trim(CASE s.J WHEN 0 THEN m.KRAICODE ELSE m.KSAICODE END)) AS AICODE,
    COALESCE(kn.NM, '') AS AINAME, COALESCE(hn.HC, '') AS AIHOCODE, COALESCE(hn.HN, '') AS AIHONAME
  FROM p JOIN T_SI_MEISAI m ON m.CID = p.cid AND m.DATEYM BETWEEN p.st AND p.en
  JOIN vm ON vm.DC = m.DENCODE
  CROSS JOIN sides s
  JOIN acc a ON a.KO = CASE s.J WHEN 0 THEN m.KRKOCODE ELSE m.KSKOCODE END
  LEFT JOIN kn ON kn.K = CASE s.J WHEN 0 THEN m.KRAICODE ELSE m.KSAICODE END
  LEFT JOIN hn ON hn.K = CASE s.J WHEN 0 THEN m.KRAICODE ELSE m.KSAICODE END
              AND hn.H = CASE s.J WHEN 0 THEN m.KRAIHOCODE ELSE m.KSAIHOCODE END
  WHERE vm.DN IS NOT NULL
)
)SQL";

// 'yyyy/mm/dd' -> 'yy.mm.dd'.
QString ShortDate(const QString& column) {
  return QStringLiteral("substr(%1, 3, 2) || '.' || substr(%1, 6, 2) || '.' || substr(%1, 9, 2)").arg(column);
}

QString CountAccountsStatement() { return QString::fromUtf8(kCommon) + QStringLiteral("SELECT COUNT(*) FROM acc"); }

// Per account in code order: the carry row (kept when the carry is not 0 or
// the account has lines), then its lines in date, voucher and line order,
// the debit row of a line before its credit row. The carry row runs in the
// same stream as the lines, first in its account and changing the balance
// by the carry, so the running balance and the written order come from one
// sort.
QString GeneralLedgerStatement() {
  return QString::fromUtf8(kCommon) + QStringLiteral(R"SQL(,
used AS (
  SELECT DISTINCT CASE s.J WHEN 0 THEN m.KRKOCODE ELSE m.KSKOCODE END AS KO
  FROM p JOIN T_SI_MEISAI m ON m.CID = p.cid AND m.DATEYM BETWEEN p.st AND p.en
  JOIN vm ON vm.DC = m.DENCODE CROSS JOIN sides s WHERE vm.DN IS NOT NULL
),
gl AS (
  SELECT a.KM AS S1, a.KO AS S2, 0 AS S3, '' AS S4, 0 AS S5, '' AS S6, '' AS S7, 0 AS S8, a.CARRY AS D,
    a.KO AS C1, '00.01.01' AS C2, '0' AS C3, '0' AS C4, 0 AS C5, a.KM AS C6, a.NM AS C7,
    '0' AS C8, '' AS C9, '' AS C10, '' AS C11, '结转余额' AS C12, 0 AS C13, 0 AS C14
  FROM acc a WHERE a.CARRY <> 0 OR a.KO IN (SELECT KO FROM used)
  UNION ALL
  SELECT KM, KO, 1, SD, DNI, DC, DM, JUN, DELTA,
    KO, %1, CAST(DNI AS TEXT), DM, JUN, KM, NM, AICODE, AIHOCODE, AINAME, AIHONAME, TE, KR, KS
  FROM mv
)
INSERT INTO T_SKANMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO, JUN, KMCODE, KMNAME, AICODE, AIHOCODE, AINAME,
                          AIHONAME, TEKIYO, KRKIN, KSKIN, ZANDAKA)
SELECT C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, SUM(D) OVER w FROM gl
WINDOW w AS (PARTITION BY S1, S2 ORDER BY S3, S4, S5, S6, S7, S8 ROWS UNBOUNDED PRECEDING)
ORDER BY S1, S2, S3, S4, S5, S6, S7, S8
)SQL")
                                              .arg(ShortDate(QStringLiteral("SD")));
}

// sb   the general-ledger rows whose counter sub-account the set holds (with
//      a code other than "0" and a name), with the owning account, whether
//      it lies in the range, the change of the sub-account's balance, and the
//      sub-account on the line's other side.
// grp  one row per sub-account with its carry-forward: the month totals of
//      T_TUKIHOJO from the opening month up to the month before the first
//      month, on the owner's side.
QString SubLedgerStatement() {
  return QString::fromUtf8(kCommon) + QStringLiteral(R"SQL(,
sb AS MATERIALIZED (
  SELECT mv.*, trim(h.HOCODE) AS SHO, trim(h.HONAME) AS SHN,
    trim(ow.KMCODE) AS OWKM, trim(ow.KANNAME) AS OWNM, ow.TAIKBN AS OWTAI,
    CASE WHEN ow.KMCODE BETWEEN p.lo AND p.hi THEN 1 ELSE 0 END AS INR,
    CASE WHEN ow.TAIKBN = '0' THEN mv.KS - mv.KR ELSE mv.KR - mv.KS END AS SDELTA,
    COALESCE((SELECT trim(c.HOCODE) FROM T_HOJOKAMOKU c
               WHERE c.CID = p.cid AND c.KANKOCODE = mv.OAI AND c.HOKOCODE = mv.OAIHO
                 AND trim(c.HOCODE) NOT IN ('', '0') AND trim(c.HONAME) <> '' LIMIT 1), '') AS CHO,
    COALESCE((SELECT trim(c.HONAME) FROM T_HOJOKAMOKU c
               WHERE c.CID = p.cid AND c.KANKOCODE = mv.OAI AND c.HOKOCODE = mv.OAIHO
                 AND trim(c.HOCODE) NOT IN ('', '0') AND trim(c.HONAME) <> '' LIMIT 1), '') AS CHN
  FROM p, mv
  JOIN T_HOJOKAMOKU h ON h.CID = p.cid AND h.KANKOCODE = mv.AI AND h.HOKOCODE = mv.AIHO
  LEFT JOIN T_KANJO ow ON ow.KOCODE = mv.AI
  WHERE trim(h.HOCODE) NOT IN ('', '0') AND trim(h.HONAME) <> ''
),
grp0 AS (SELECT DISTINCT AI, AIHO, SHO, SHN, OWKM, OWNM, OWTAI, INR FROM sb),
grp AS (
  SELECT g.*, CASE WHEN g.INR = 1 THEN
      (CASE WHEN g.OWTAI = '0' THEN 1 ELSE -1 END) *
      COALESCE((SELECT SUM(t.KRTOTAL) - SUM(t.KSTOTAL) FROM T_TUKIHOJO t
                 WHERE t.CID = p.cid AND t.KANKOCODE = g.AI AND t.HOCODE = g.AIHO
                   AND t.DATEYM >= p.op AND t.DATEYM < p.st), 0)
    ELSE 0 END AS GCARRY
  FROM p, grp0 g
)
INSERT INTO T_SKANSUBMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO, JUN, KMCODE, HOCODE, KMNAME, HONAME, AICODE,
                             AIHOCODE, AINAME, AIHONAME, TEKIYO, KRKIN, KSKIN, ZANDAKA)
SELECT C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15, C16, C17 FROM (
  SELECT g.SHO AS S1, g.OWKM AS S2, g.AI AS S3, g.AIHO AS S4, 0 AS S5, '' AS S6, 0 AS S7, '' AS S8, '' AS S9,
    0 AS S10, '' AS S11,
    g.AI || g.AIHO AS C1, '00.01.01' AS C2, '0' AS C3, '0' AS C4, 0 AS C5, '' AS C6, g.SHO AS C7, '' AS C8,
    g.SHN AS C9, COALESCE(g.OWKM, '') AS C10, '' AS C11, COALESCE(g.OWNM, '') AS C12, '' AS C13,
    '结转余额' AS C14, 0 AS C15, 0 AS C16, g.GCARRY AS C17
  FROM grp g WHERE g.INR = 1
  UNION ALL
  SELECT sb.SHO, sb.OWKM, sb.AI, sb.AIHO, 1, sb.SD, sb.DNI, sb.DC, sb.DM, sb.JUN, sb.KO,
    sb.AI || sb.AIHO, %1, CAST(sb.DNI AS TEXT), sb.DM, sb.JUN, sb.KM, sb.SHO, sb.NM, sb.SHN,
    sb.AICODE, sb.CHO, sb.AINAME, sb.CHN, sb.TE, sb.KR, sb.KS,
    CASE WHEN sb.INR = 1 THEN g.GCARRY + SUM(sb.SDELTA) OVER (PARTITION BY sb.AI, sb.AIHO
        ORDER BY sb.SD, sb.DNI, sb.DC, sb.DM, sb.JUN, sb.KO ROWS UNBOUNDED PRECEDING)
      ELSE 0 END
  FROM sb JOIN grp g ON g.AI = sb.AI AND g.AIHO = sb.AIHO
) ORDER BY S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11
)SQL")
                                              .arg(ShortDate(QStringLiteral("sb.SD")));
}

QVariantList Params(const QString& cid, const LedgerRange& r) {
  return {cid, r.openYM(), r.startYM, r.endYM, r.firstCode, r.lastCode};
}

}  // namespace

bool CodeLess(const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }

Result LedgerBook::buildGeneralLedger(LedgerBuild& built, ledger::SubAccountTotals subAccounts) const {
  built = LedgerBuild::Failed;
  db::Connection& c = db::DbConnection();
  try {
    db::Transaction t(c);
    if (Result r = ledger::msum_main(cid_, range_.fromYM, range_.endYM, subAccounts); !r) return r;
    c.exec(QStringLiteral("DELETE FROM T_SKANMT_OUT"));
    if (c.scalar(CountAccountsStatement(), Params(cid_, range_)).toLongLong() == 0) {
      // Nothing to print; the refreshed totals and the emptied table stay.
      t.commit();
      built = LedgerBuild::NoAccounts;
      return Result();
    }
    c.exec(GeneralLedgerStatement(), Params(cid_, range_));
    t.commit();
    built = LedgerBuild::Built;
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("PrintSokanjo"));
  }
}

Result LedgerBook::buildSubLedger() const {
  db::Connection& c = db::DbConnection();
  try {
    db::Transaction t(c);
    c.exec(QStringLiteral("DELETE FROM T_SKANSUBMT_OUT"));
    c.exec(SubLedgerStatement(), Params(cid_, range_));
    t.commit();
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("PrintMotokanjo"));
  }
}

Result WriteLedgerHeader(const QString& firstMonthLabel, const QString& lastMonthLabel) {
  db::Connection& c = db::DbConnection();
  try {
    db::Transaction t(c);
    if (Result r = ledger::WritePrintKomokuTable(
            ledger::RowValues({QString(), QString(), QString(), QStringLiteral("《税法》"), QString(), firstMonthLabel,
                               lastMonthLabel, QString(), QString()}),
            QStringLiteral("T_PRINTKOMOKU"));
        !r)
      return r;
    t.commit();
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("print_data"));
  }
}

Result WorkTableRows(const QString& table, qint64& rows, const QString& procedure) {
  return ResultOf(procedure, [&] {
    const QString name =
        table == u"T_SKANSUBMT_OUT" ? QStringLiteral("T_SKANSUBMT_OUT") : QStringLiteral("T_SKANMT_OUT");
    rows = db::DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)).toLongLong();
  });
}

Result ReadLedgerAccounts(QList<LedgerAccount>& out, const QString& procedure) {
  return ResultOf(procedure, [&] {
    // Every account the day sheet accepts is listed: the profit-distribution
    // accounts 355 and 356 are bookable in our chart, so the range 355-362
    // is not left out (what is left out could be booked but never chosen).
    db::Reader r = db::DbConnection().read(QStringLiteral(
        "SELECT KOCODE, trim(KMCODE), KANNAME FROM T_KANJO WHERE KOCODE NOT IN ('202', '258') "
        "AND trim(KMCODE) <> '' AND SYORIKBN = '0' AND SIYOU = 'Y' "
        "ORDER BY KMCODE"));
    QList<LedgerAccount> accounts;
    while (r.next()) {
      // The code text itself is the range limit: the lists, the range check
      // and the ledger queries all order codes the same way.
      const QString code = r.text(1);
      accounts.append({code, code + QLatin1Char(' ') + r.text(2)});
    }
    out = accounts;
  });
}

}  // namespace quilbo::books
