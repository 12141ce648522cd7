#pragma once
// A small set of books for the ledgers: fiscal year 2024/04 - 2025/03, a few
// accounts with opening balances, sub-accounts of two accounts that share the
// user code "1", and journal lines in April and May, each in a day voucher.
//
//   KOCODE KMCODE name      side    opening  sub-accounts (HOKOCODE HOCODE name opening)
//   004    101    现金      debit   1000.00
//   010    102    银行存款  debit   5000.00  01 "1" 工商银行 3000.00, 02 "2" 建设银行 2000.00
//   120    201    应付账款  credit  2500.00  01 "1" 甲公司 2500.00
//   201    401    销售收入  credit  0
//   250    501    办公费    debit   0        (no line: no ledger)
//   251    502    通信费    debit   0        (one line debiting and crediting it)
//
//   voucher  DENNO  day         line: debit / credit, amount, description
//   00001    00012  2024/04/05  001: 004 / 201, 800.25, 现金销售
//   00002    00013  2024/04/10  001: 010-01 / 004, 2000, 存入银行
//                               002: 251 / 251, 100, 通信费更正
//   00003    00014  2024/05/03  001: 120-01 / 010-02, 1000, 支付货款
//   00004    00015  2024/05/20  001: 004 / 004, 50, 现金调整
//   00005    00016  2024/05/25  001: 010-01 / 201, 300, 销售收款
#include <QStringList>

#include "ledger/ledger_fixture.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "platform/text/money.h"

namespace quilbo::testing {

class LedgerBookTest : public LedgerTest {
 protected:
  // The set the books belong to.
  static constexpr const char* kCid = "51";

  void SetUp() override {
    LedgerTest::SetUp();
    conn().exec("INSERT INTO WK_COMPANY (CID, COMPANY, KISYU, KIMATU, GKBN, NENDOSU) "
                "VALUES ('51', '测试商店', '2024/04/01', '2025/03/31', '1', '3')");
    Account("004", "101", "现金", "0", "1000");
    Account("010", "102", "银行存款", "0", "5000");
    Account("120", "201", "应付账款", "1", "2500");
    Account("201", "401", "销售收入", "1", "0");
    Account("250", "501", "办公费", "0", "0");
    Account("251", "502", "通信费", "0", "0");
    SubAccount("010", "01", "1", "工商银行", "3000");
    SubAccount("010", "02", "2", "建设银行", "2000");
    SubAccount("120", "01", "1", "甲公司", "2500");
    Voucher("00001", "00012", "2024/04/05");
    Line("00001", "001", "004", "", "201", "", "800.25", "现金销售");
    Voucher("00002", "00013", "2024/04/10");
    Line("00002", "001", "010", "01", "004", "", "2000", "存入银行");
    Line("00002", "002", "251", "", "251", "", "100", "通信费更正");
    Voucher("00003", "00014", "2024/05/03");
    Line("00003", "001", "120", "01", "010", "02", "1000", "支付货款");
    Voucher("00004", "00015", "2024/05/20");
    Line("00004", "001", "004", "", "004", "", "50", "现金调整");
    Voucher("00005", "00016", "2024/05/25");
    Line("00005", "001", "010", "01", "201", "", "300", "销售收款");
    ASSERT_TRUE(ledger::SetDayInputData(quilbo::Run().CurrentCID, "2024/04", "2025/03"));
    ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, "2024/04", "2025/03"));
  }

  void Account(const QString& ko, const QString& km, const QString& name, const QString& side, const QString& opening) {
    QStringList v;
    for (int i = 0; i < 24; ++i) v << QString();
    v[0] = ko;
    v[1] = km;
    v[3] = name;
    v[4] = "0";
    v[5] = side;
    v[6] = "900";
    v[12] = "Y";
    v[17] = opening;
    ASSERT_TRUE(ledger::WriteKanjoTable(ledger::RowValues(v), "T_KANJO"));
  }
  void SubAccount(const QString& owner, const QString& hoko, const QString& code, const QString& name,
                  const QString& opening) {
    ASSERT_TRUE(
        ledger::WriteHojoKamokuTable(ledger::RowValues({"51", owner, hoko, code, name, opening}), "T_HOJOKAMOKU"));
  }
  void Voucher(const QString& dencode, const QString& denno, const QString& day) {
    ASSERT_TRUE(ledger::WriteSiwakeTable(ledger::RowValues({"51", dencode, denno, day, day, "1", "0", "0", "0"}),
                                         "T_SIWAKE"));
    days_[dencode] = day;
  }
  // A transfer line; each side names the other as its counter account.
  void Line(const QString& dencode, const QString& line, const QString& kr, const QString& krHo, const QString& ks,
            const QString& ksHo, const QString& amount, const QString& tekiyo) {
    QStringList v;
    for (int i = 0; i < 31; ++i) v << QString();
    v[0] = dencode;
    v[1] = line;
    v[2] = "51";
    v[3] = days_[dencode];
    v[4] = days_[dencode].left(7);
    v[5] = "1";
    v[6] = kr;
    v[7] = krHo;
    v[9] = "5";
    v[14] = amount;
    v[15] = ks;
    v[16] = ksHo;
    v[17] = ks;
    v[18] = ksHo;
    v[20] = "5";
    v[25] = amount;
    v[26] = kr;
    v[27] = krHo;
    v[29] = tekiyo;
    ASSERT_TRUE(ledger::WriteSiMeisaiTable(ledger::RowValues(v), "T_SI_MEISAI"));
  }

  // The rows of a ledger work table in the order they were written, as
  // "KMCODE|SIDAY|DENNO|JUN|AICODE AINAME|AIHOCODE AIHONAME|TEKIYO|KRKIN|KSKIN|ZANDAKA"
  // (general ledger) or
  // "HOCODE HONAME|SIDAY|DENNO|JUN|KMCODE KMNAME|AIHOCODE AIHONAME|TEKIYO|KRKIN|KSKIN|ZANDAKA"
  // (sub-ledger), amounts with two decimals.
  QStringList ledgerRows(const QString& table = "T_SKANMT_OUT") {
    const bool sub = table == "T_SKANSUBMT_OUT";
    QStringList out;
    db::Reader r = conn().read(
        sub ? QString("SELECT HOCODE || ' ' || HONAME, SIDAY, DENNO, JUN, trim(KMCODE || ' ' || KMNAME), "
                      "trim(AIHOCODE || ' ' || AIHONAME), TEKIYO, KRKIN, KSKIN, ZANDAKA FROM T_SKANSUBMT_OUT "
                      "ORDER BY rowid")
            : QString("SELECT KMCODE, SIDAY, DENNO, JUN, trim(AICODE || ' ' || AINAME), "
                      "trim(AIHOCODE || ' ' || AIHONAME), TEKIYO, KRKIN, KSKIN, ZANDAKA FROM T_SKANMT_OUT "
                      "ORDER BY rowid"));
    while (r.next()) {
      QStringList f;
      for (int i = 0; i < 7; ++i) f << r.text(i);
      for (int i = 7; i < 10; ++i) f << r.money(i).format(2, false);
      out << f.join('|');
    }
    return out;
  }

  std::map<QString, QString> days_;
};

}  // namespace quilbo::testing
