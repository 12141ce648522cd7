#pragma once
// A set on the shipped chart (the master chart copied as the working chart),
// fiscal year 2024/01 - 2024/12 unless the fixture sets another, and journal lines written straight into
// T_SI_MEISAI. Helpers read the statement lines back and recompute what they
// must show from the journal lines and opening balances alone.
#include <QStringList>
#include <map>

#include "ledger/ledger_fixture.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "platform/text/money.h"

namespace quilbo::testing {

struct StatementLine {
  bool found = false;
  Money maekuri, kr, ks, zan;
};

class StatementTest : public LedgerTest {
 protected:
  // The set the books belong to.
  static constexpr const char* kCid = "51";

  void SetUp() override {
    LedgerTest::SetUp();
    conn().exec("INSERT INTO WK_COMPANY (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                "VALUES ('51', '测试公司', ?, ?, '1', '1')",
                {firstDay_, lastDay_});
    conn().exec("INSERT INTO T_KANJO SELECT KOCODE, KMCODE, KNBUN, KANNAME, SYORIKBN, TAIKBN, TOCODE, BUNCODE, NOCNG, "
                "BUMONSET, HOJOSET, HOSETNO, SIYOU, PCODE1, PCODE2, PCODE3, KAIPAGE, KISYUZAN, AICODE, DAIBUN, TYUBUN, "
                "SYOBUN, JUN, KISYUMKBN FROM MT_KANJO");
    ASSERT_TRUE(ledger::SetDayInputData(quilbo::Run().CurrentCID, firstDay_.left(7), lastDay_.left(7)));
    ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, firstDay_.left(7), lastDay_.left(7)));
  }

  // The fiscal year; a fixture may set another one before SetUp runs.
  QString firstDay_ = "2024/01/01", lastDay_ = "2024/12/31";

  void Opening(const QString& kocode, const QString& amount) {
    conn().exec("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?", {db::Bind(*Money::parse(amount)), kocode});
  }

  // A transfer line debiting kr and crediting ks (internal codes).
  void Line(const QString& day, const QString& kr, const QString& ks, const QString& amount) {
    const QString dencode = QString("%1").arg(++lines_, 5, 10, QChar('0'));
    QStringList v;
    for (int i = 0; i < 31; ++i) v << QString();
    v[0] = dencode;
    v[1] = "001";
    v[2] = "51";
    v[3] = day;
    v[4] = day.left(7);
    v[5] = "1";
    v[6] = kr;
    v[9] = "5";
    v[14] = amount;
    v[15] = ks;
    v[17] = ks;
    v[20] = "5";
    v[25] = amount;
    v[26] = kr;
    ASSERT_TRUE(ledger::WriteSiMeisaiTable(ledger::RowValues(v), "T_SI_MEISAI"));
  }

  StatementLine line(const QString& table, const QString& code) {
    StatementLine l;
    db::Reader r = conn().read(
        QString("SELECT MAEKURI, KRTOTAL, KSTOTAL, ZAN FROM %1 WHERE KOCODE = ? AND KMNAME <> ''").arg(table), {code});
    if (r.next()) l = {true, r.money(0), r.money(1), r.money(2), r.money(3)};
    return l;
  }

  // The own-side balance of an account at the end of ym (or, with before,
  // at its start), from the opening balance and the journal lines alone.
  Money plainBalance(const QString& kocode, const QString& ym, bool before = false) {
    const QString cmp = before ? "<" : "<=";
    db::Reader r = conn().read(
        QString("SELECT k.TAIKBN, k.KISYUZAN, "
                "(SELECT COALESCE(SUM(KRKIN), 0) FROM T_SI_MEISAI WHERE CID = '51' AND KRKOCODE = k.KOCODE AND DATEYM %1 ?), "
                "(SELECT COALESCE(SUM(KSKIN), 0) FROM T_SI_MEISAI WHERE CID = '51' AND KSKOCODE = k.KOCODE AND DATEYM %1 ?) "
                "FROM T_KANJO k WHERE k.KOCODE = ?").arg(cmp),
        {ym, ym, kocode});
    if (!r.next()) return {};
    const Money dr = r.money(2), cr = r.money(3);
    return r.money(1) + (r.text(0) == "0" ? dr - cr : cr - dr);
  }

  // The profit of the year up to the end of ym (or its start) implied by the
  // journal lines: credit less debit over every profit-and-loss account
  // before the distributions.
  Money plainProfit(const QString& ym, bool before = false) {
    const QString cmp = before ? "<" : "<=";
    return Money::fromRaw(
        conn()
            .scalar(QString("SELECT COALESCE(SUM(CASE WHEN KSKOCODE BETWEEN '177' AND '347' THEN KSKIN ELSE 0 END), 0) - "
                            "COALESCE(SUM(CASE WHEN KRKOCODE BETWEEN '177' AND '347' THEN KRKIN ELSE 0 END), 0) "
                            "FROM T_SI_MEISAI WHERE CID = '51' AND DATEYM %1 ?").arg(cmp),
                    {ym})
            .toLongLong());
  }

  int lines_ = 0;
};

}  // namespace quilbo::testing

namespace quilbo {
inline void PrintTo(const Money& m, std::ostream* os) { *os << m.format(2, false).toStdString(); }
}  // namespace quilbo
