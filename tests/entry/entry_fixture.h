/*
 * Builds a ledger test fixture for set "51". SetUp copies the shipped chart into the working chart
 * and adds month-closing periods, sub-accounts, standard descriptions and an opening balance.
 * Tests then add vouchers and patterns with the write helpers and check results with the read
 * helpers. Every helper works on CID "51", so SetUp must finish before any of them runs. Amt and
 * Transfer build in-memory values without touching the database.
 */
#pragma once
// Set "51" with the shipped chart as its working chart, two sub-accounts on
// the bank account and one on accounts payable, two standard descriptions,
// an opening cash balance, and helpers to make vouchers and read rows back.
#include <QDate>
#include <map>

#include "entry/day_store.h"
#include "entry/day_vouchers.h"
#include "ledger/ledger_fixture.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "ledger/schema.h"

namespace quilbo::testing {

inline Money Amt(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

class EntryTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    // The schema's column list is used on both sides of the INSERT…SELECT, so each T_KANJO column
    // is filled from the MT_KANJO column of the same name.
    const QStringList cols = schema::Find(u"T_KANJO")->columnNames();
    conn().exec(QStringLiteral("INSERT INTO T_KANJO (%1) SELECT %1 FROM MT_KANJO").arg(cols.join(u", ")));
    // The periods are passed as the first and last month of the year, 2024/04 to 2025/03.
    ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, "2024/04", "2025/03"));
    // Each list fills the row after the set code "51", and a trailing "0" is appended to every
    // row.
    for (const QStringList& s : {QStringList{"009", "01", "1", "工商银行"}, QStringList{"009", "02", "2", "建设银行"},
                                 QStringList{"120", "01", "1", "甲公司"}})
      ASSERT_TRUE(ledger::WriteHojoKamokuTable(ledger::RowValues({"51", s[0], s[1], s[2], s[3], "0"}), "T_HOJOKAMOKU"));
    ASSERT_TRUE(ledger::WriteTekiyoTable(ledger::RowValues({"51", "001", "销售收入"}), "T_TEKIYO"));
    ASSERT_TRUE(ledger::WriteTekiyoTable(ledger::RowValues({"51", "002", "房租"}), "T_TEKIYO"));
    ASSERT_TRUE(ledger::WriteKisyuzanTable(
        ledger::RowValues({"51", "004", "101", "现金", "1000", "0", "Y", "", "N", "1", "6.5"}), "T_KISYUZAN"));
  }

  void AddVoucher(int code, const QString& day, const char* opening, const char* closing, const char* kessan = "0") {
    // The formatted code text fills two columns and the day fills two more; kessan defaults to "0"
    // unless a test passes a value.
    ASSERT_TRUE(ledger::WriteSiwakeTable(ledger::RowValues({"51", entry::VoucherCodeText(code), entry::VoucherCodeText(code),
                                                            day, day, kessan, opening, closing, "0"}),
                                         "T_SIWAKE"));
  }
  void AddPattern(const char* kr, const char* ks, const char* name, const char* tename, const char* setid,
                  const char* setpt = "") {
    ASSERT_TRUE(ledger::WriteSiPatternTable(ledger::RowValues({"51", kr, ks, name, tename, setid, setpt}), "T_SI_PATTERN"));
  }

  // A transfer-grid row as the day sheet holds it after the user's choices.
  static entry::TransferRow Transfer(const char* debit, const char* kr, const char* debitSub, const char* credit,
                                     const char* ks, const char* creditSub, const char* amount, const char* tekiyo) {
    entry::TransferRow t;
    t.debit = QString::fromUtf8(debit);
    t.krkocode = kr;
    t.debitSub = QString::fromUtf8(debitSub);
    t.credit = QString::fromUtf8(credit);
    t.kskocode = ks;
    t.creditSub = QString::fromUtf8(creditSub);
    t.amount = Amt(amount);
    // The amount text is formatted from the parsed Money, so the text and the value always agree.
    t.amountText = t.amount->format(2, true);
    t.tekiyo = QString::fromUtf8(tekiyo);
    return t;
  }

  entry::DayVoucher Voucher(const QString& day) {
    entry::VoucherLookup v;
    // This uses EXPECT rather than ASSERT, so a miss or a duplicate is reported but whatever
    // voucher was read is still returned.
    EXPECT_TRUE(entry::ReadDayVoucher("51", entry::VoucherColumn::DENDAY, day, v, QStringLiteral("Voucher")));
    EXPECT_EQ(v.found, 1) << day.toStdString();
    return v.voucher;
  }
  // "YDAYZAN/DAYZAN/KESSAN" of each voucher by day.
  std::map<QString, QString> Balances() {
    std::map<QString, QString> out;
    db::Reader r = conn().read("SELECT DENDAY, YDAYZAN, DAYZAN, KESSAN FROM T_SIWAKE WHERE CID = '51'");
    // Results are keyed by DENDAY, so when two vouchers share a day, the row read later replaces
    // the earlier one.
    while (r.next())
      out[r.text(0)] = r.money(1).toPlainString() + "/" + r.money(2).toPlainString() + "/" + r.text(3);
    return out;
  }

  // Rows of a table as texts, amounts and rates in their plain decimal form.
  QList<QStringList> Rows(const QString& table, const QString& where, const QVariantList& params = {}) {
    const schema::Table* t = schema::Find(table);
    QList<QStringList> out;
    db::Reader r = conn().read(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where), params);
    while (r.next()) {
      QStringList row;
      // Index i addresses both the schema columns and the SELECT * result, which relies on the two
      // listing columns in the same order.
      for (int i = 0; i < t->columnCount(); ++i) {
        const schema::Kind k = t->columns[i].kind;
        row << ((k == schema::Kind::Amount || k == schema::Kind::Rate) ? r.money(i).toPlainString() : r.text(i));
      }
      out << row;
    }
    return out;
  }
};

}  // namespace quilbo::testing
