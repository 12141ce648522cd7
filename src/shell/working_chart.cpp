#include "shell/working_chart.h"

#include "platform/db/connection.h"

namespace quilbo::shell {

namespace {
// The columns T_KANJO and MT_KANJO share, copied by name.
const QString kChartColumns = QStringLiteral(
    "KOCODE, KMCODE, KNBUN, KANNAME, SYORIKBN, TAIKBN, TOCODE, BUNCODE, NOCNG, BUMONSET, HOJOSET, HOSETNO, "
    "SIYOU, PCODE1, PCODE2, PCODE3, KAIPAGE, KISYUZAN, AICODE, DAIBUN, TYUBUN, SYOBUN, JUN, KISYUMKBN");
// The chart columns kept per set, without the key. T_KISYUZAN's RATE is left
// to its default.
const QString kSetColumns = QStringLiteral("KMCODE, KANNAME, KISYUZAN, JUN, SIYOU, AICODE, HOJOSET, KISYUMKBN");
// The same, as T_KANJO takes them from a set's own row: an empty or Null
// opening balance or order number counts as 0.
const QString kSetValues = QStringLiteral(
    "k.KMCODE, k.KANNAME, COALESCE(NULLIF(k.KISYUZAN, ''), 0), COALESCE(NULLIF(k.JUN, ''), 0), k.SIYOU, "
    "k.AICODE, k.HOJOSET, k.KISYUMKBN");
}  // namespace

Result change_kanjo_data(const QString& cid) {
  try {
    db::Connection& c = db::DbConnection();
    const bool usedBefore =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = ?"), {cid}).toLongLong() > 0;
    if (!usedBefore) {
      c.exec(QStringLiteral("DELETE FROM T_KANJO"));
      c.exec(QStringLiteral("INSERT INTO T_KANJO (%1) SELECT %1 FROM MT_KANJO").arg(kChartColumns));
      // The set id is bound; the shipped master chart is never written.
      c.exec(QStringLiteral("INSERT INTO T_KISYUZAN (CID, KOCODE, %1) SELECT ?, KOCODE, %1 FROM MT_KANJO")
                 .arg(kSetColumns),
             {cid});
      return Result();
    }
    // Rows the set has no own values for would otherwise keep the previous
    // set's names, codes and balances: they take the master chart's.
    c.exec(QStringLiteral("UPDATE T_KANJO SET (%1) = (SELECT %1 FROM MT_KANJO m WHERE m.KOCODE = T_KANJO.KOCODE) "
                          "WHERE KOCODE IN (SELECT KOCODE FROM MT_KANJO) "
                          "AND KOCODE NOT IN (SELECT KOCODE FROM T_KISYUZAN WHERE CID = ?)")
               .arg(kSetColumns),
           {cid});
    c.exec(QStringLiteral("UPDATE T_KANJO SET (%1) = (SELECT %2 FROM T_KISYUZAN k "
                          "WHERE k.CID = ? AND k.KOCODE = T_KANJO.KOCODE) "
                          "WHERE KOCODE IN (SELECT KOCODE FROM T_KISYUZAN WHERE CID = ?)")
               .arg(kSetColumns, kSetValues),
           {cid, cid});
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("change_kanjo_data"));
  }
}

}  // namespace quilbo::shell
