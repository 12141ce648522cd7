/*
 * Reads the classification tree and the posting accounts of T_KANJO, writes one account back,
 * deletes an account, and rebuilds the print work table. Nodes have SYORIKBN '2' and hang from
 * their parent through BUNCODE, with '000' as the root; posting accounts have SYORIKBN '0'.
 * DeleteChartAccount here and the account editor's store both write the account through save_data
 * inside their own transactions, then mark the opening month stale.
 */
#include "master/chart_model.h"

#include "ledger/month_closing.h"
#include "master/account_model.h"
#include "platform/db/connection.h"

namespace quilbo::master {

namespace {

// Reads by column name, so any SELECT naming these six columns works whatever their order.
ChartAccount AccountFrom(db::Reader& r) {
  ChartAccount a;
  a.kocode = r.text(QStringLiteral("KOCODE"));
  a.kmcode = r.text(QStringLiteral("KMCODE"));
  a.kanname = r.text(QStringLiteral("KANNAME"));
  a.jun = r.integer(QStringLiteral("JUN"));
  a.hojoset = r.text(QStringLiteral("HOJOSET"));
  a.taikbn = r.text(QStringLiteral("TAIKBN"));
  return a;
}

// The columns of one printed account and the names of its counter account;
// the node columns come before them.
const char* const kPrintAccountColumns =
    "KMCODE, KMNAME, TAIKBN, HOJOSET, KISYUZAN, AICODE, AINAME, DAIBUN, TYUBUN, JUN, KISYUMKBN";
// The correlated subquery yields the counter account's name. COALESCE turns a null or unmatched
// AICODE into an empty name.
const char* const kPrintAccountValues =
    "A.KMCODE, A.KANNAME, A.TAIKBN, A.HOJOSET, A.KISYUZAN, A.AICODE, "
    "COALESCE((SELECT X.KANNAME FROM T_KANJO X WHERE X.KOCODE = A.AICODE), ''), "
    "A.DAIBUN, A.TYUBUN, A.JUN, A.KISYUMKBN";
// A text bound as a value: never Null (the text columns refuse it).
QVariant TextValue(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// Rows that print as accounts: an account code and in use, whatever their kind.
const char* const kPrintedAccount = "A.KMCODE <> '' AND A.SIYOU = 'Y'";

}  // namespace

// Returns only nodes in use directly under parent; reaching deeper levels needs another call with
// a returned code.
Result ReadChildNodes(const QString& parent, std::vector<ChartNode>& nodes, const QString& procedure) {
  return ResultOf(procedure, [&] {
    std::vector<ChartNode> out;
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT KOCODE, KANNAME FROM T_KANJO WHERE SYORIKBN = '2' AND SIYOU = 'Y' AND BUNCODE = ? "
                       "ORDER BY KOCODE"),
        {parent});
    while (r.next()) out.push_back({r.text(0), r.text(1)});
    nodes = std::move(out);
  });
}

// An account deleted by DeleteChartAccount has an emptied KMCODE and SIYOU 'N', so it fails both
// filters and drops out of the list.
Result ReadNodeAccounts(const QString& node, std::vector<ChartAccount>& accounts, const QString& procedure) {
  return ResultOf(procedure, [&] {
    std::vector<ChartAccount> out;
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT KOCODE, KMCODE, KANNAME, JUN, HOJOSET, TAIKBN FROM T_KANJO "
                       "WHERE SYORIKBN = '0' AND BUNCODE = ? AND KMCODE <> '' AND SIYOU = 'Y' ORDER BY KMCODE"),
        {node});
    while (r.next()) out.push_back(AccountFrom(r));
    accounts = std::move(out);
  });
}

// A default ChartAccount with an empty kocode means no row, so callers test kocode rather than
// catch.
ChartAccount ReadChartAccount(const QString& kocode) {
  db::Reader r = db::DbConnection().read(
      QStringLiteral("SELECT KOCODE, KMCODE, KANNAME, JUN, HOJOSET, TAIKBN FROM T_KANJO WHERE KOCODE = ?"), {kocode});
  if (!r.next()) return {};
  return AccountFrom(r);
}

Result save_data(const QString& cid, const ChartAccount& a, const QString& siyou) {
  try {
    // Without an internal code neither UPDATE could pick its row, so the call is refused as
    // Failure 13 and reported under save_data.
    if (a.kocode.isEmpty()) throw Failure(13, QStringLiteral("类型不匹配"));
    db::Connection& c = db::DbConnection();
    // T_KANJO is matched by KOCODE alone, and T_KISYUZAN by CID and KOCODE. TextValue binds a null
    // QString, such as one left by clear(), as an empty text.
    c.exec(QStringLiteral("UPDATE T_KANJO SET KMCODE = ?, KANNAME = ?, JUN = ?, HOJOSET = ?, SIYOU = ? "
                          "WHERE KOCODE = ?"),
           {TextValue(a.kmcode), TextValue(a.kanname), QVariant::fromValue<qlonglong>(a.jun), TextValue(a.hojoset),
            siyou, a.kocode});
    c.exec(QStringLiteral("UPDATE T_KISYUZAN SET KMCODE = ?, KANNAME = ?, JUN = ?, HOJOSET = ?, SIYOU = ? "
                          "WHERE CID = ? AND KOCODE = ?"),
           {TextValue(a.kmcode), TextValue(a.kanname), QVariant::fromValue<qlonglong>(a.jun), TextValue(a.hojoset),
            siyou, cid, a.kocode});
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("save_data"));
  }
}

Result DeleteChartAccount(const QString& cid, const ChartAccount& account, const std::function<bool()>& confirm) {
  // Asked before any transaction opens; a refusal returns cancelled without reading anything.
  if (!confirm()) return Result::cancelled();
  // The copy handed to save_data, with empty code and name; kocode, jun and hojoset are kept.
  ChartAccount deleted = account;
  deleted.kmcode.clear();
  deleted.kanname.clear();
  try {
    db::Connection& c = db::DbConnection();
    db::Transaction t(c);
    // An account out of use drops out of every roll-up: with lines this year
    // or an opening balance, the books would change behind the user's back.
    const bool booked = c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ? "
                                                "AND (KRKOCODE = ? OR KSKOCODE = ?)"),
                                 {cid, account.kocode, account.kocode})
                            .toLongLong() > 0;
    // The opening balance is checked on the T_KANJO row by KOCODE alone, not on the set's
    // T_KISYUZAN row.
    const bool opening = c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_KANJO WHERE KOCODE = ? AND KISYUZAN <> 0"),
                                  {account.kocode})
                             .toLongLong() > 0;
    // The delete is refused if any line names the account on either side in T_SI_MEISAI, or if
    // KISYUZAN is non-zero. Returning before commit leaves nothing changed.
    if (booked || opening) return Result::refused(QStringLiteral("该科目本年度已有分录或期初余额，不能删除。"));
    // SIYOU 'N' with the emptied code takes the account out of ReadNodeAccounts and the printed
    // chart, because both filter on these columns.
    if (Result r = save_data(cid, deleted, QStringLiteral("N")); !r) return r;
    // The chart feeds the opening month's totals.
    const QString openYM = OpeningMonth();
    if (Result r = ledger::UpdateTukiSimebi(cid, QStringLiteral("Kanjo"), QStringLiteral("0"), openYM, openYM); !r)
      return r;
    if (Result r = ledger::UpdateTukiSimebi(cid, QStringLiteral("Hojo"), QStringLiteral("0"), openYM, openYM); !r)
      return r;
    t.commit();
    return Result();
  } catch (const Failure& e) {
    // A thrown Failure, such as one from OpeningMonth, is reported under cmdDelete_Click.
    return Result::error(e, QStringLiteral("cmdDelete_Click"));
  }
}

// A function-try-block, so a Failure from any statement of the body is caught and named procedure.
Result FillKanjoPrint(const QString& procedure) try {
  db::Connection& c = db::DbConnection();
  db::Transaction t(c);
  // Emptied first so the table holds only this rebuild. The delete sits in the same transaction as
  // the inserts.
  c.exec(QStringLiteral("DELETE FROM WK_KANJO_PRINT"));
  // Accounts under a minor node.
  c.exec(QStringLiteral("INSERT INTO WK_KANJO_PRINT (DAICODE, DAINAME, TYUCODE, TYUNAME, SYOCODE, SYONAME, %1) "
                        "SELECT K.KOCODE, K.KANNAME, M.KOCODE, M.KANNAME, S.KOCODE, S.KANNAME, %2 "
                        "FROM T_KANJO K "
                        "JOIN T_KANJO M ON M.BUNCODE = K.KOCODE AND M.SYORIKBN = '2' "
                        "JOIN T_KANJO S ON S.BUNCODE = M.KOCODE AND S.SYORIKBN = '2' "
                        "JOIN T_KANJO A ON A.BUNCODE = S.KOCODE AND %3 "
                        "WHERE K.BUNCODE = '000' AND K.SYORIKBN = '2'")
             .arg(QLatin1String(kPrintAccountColumns), QLatin1String(kPrintAccountValues),
                  QLatin1String(kPrintedAccount)));
  // Accounts directly under a middle node: no minor node.
  c.exec(QStringLiteral("INSERT INTO WK_KANJO_PRINT (DAICODE, DAINAME, TYUCODE, TYUNAME, %1) "
                        "SELECT K.KOCODE, K.KANNAME, M.KOCODE, M.KANNAME, %2 "
                        "FROM T_KANJO K "
                        "JOIN T_KANJO M ON M.BUNCODE = K.KOCODE AND M.SYORIKBN = '2' "
                        "JOIN T_KANJO A ON A.BUNCODE = M.KOCODE AND %3 "
                        "WHERE K.BUNCODE = '000' AND K.SYORIKBN = '2'")
             .arg(QLatin1String(kPrintAccountColumns), QLatin1String(kPrintAccountValues),
                  QLatin1String(kPrintedAccount)));
  // Accounts directly under a major node.
  c.exec(QStringLiteral("INSERT INTO WK_KANJO_PRINT (DAICODE, DAINAME, %1) "
                        "SELECT K.KOCODE, K.KANNAME, %2 "
                        "FROM T_KANJO K "
                        "JOIN T_KANJO A ON A.BUNCODE = K.KOCODE AND %3 "
                        "WHERE K.BUNCODE = '000' AND K.SYORIKBN = '2'")
             .arg(QLatin1String(kPrintAccountColumns), QLatin1String(kPrintAccountValues),
                  QLatin1String(kPrintedAccount)));
  // Each insert places an account by the depth of its parent node. A parent three levels below
  // '000' fills every node column, two levels fills the major and middle ones, and one level fills
  // only the major. Only accounts whose parent sits at one of these levels are printed.
  t.commit();
  return Result();
} catch (const Failure& e) {
  return Result::error(e, procedure);
}

}  // namespace quilbo::master
