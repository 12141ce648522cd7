#pragma once
// Set "51" with its books record, day vouchers from the fiscal start to
// today and saved days in two months (both cash grids, transfers, texts with
// commas and blanks, four decimals), beside set "52" holding copies of its
// vouchers, lines and day amounts.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "entry/entry_fixture.h"
#include "folder_files.h"
#include "maintenance/month_files.h"
#include "platform/db/db_error.h"
#include "platform/text/gbk.h"

namespace quilbo::testing {

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

inline QStringList BooksRecord(const QString& cid) {
  QStringList v;
  for (int i = 0; i < 27; ++i) v << QString();
  v[0] = cid;
  v[1] = QStringLiteral("测试公司");
  v[12] = QStringLiteral("0");
  v[13] = QStringLiteral("2024/04/01");
  v[14] = QStringLiteral("2025/03/31");
  v[15] = QStringLiteral("1");
  v[18] = QStringLiteral("3");
  v[21] = QStringLiteral("2024/04");
  v[24] = QStringLiteral("2025/03/31");
  v[25] = QStringLiteral("004");
  v[26] = QStringLiteral("0");
  return v;
}

class MonthFiles : public EntryTest {
 protected:
  // The month logic's boxes, noted as the screens show them.
  bool Reported(const Result& r) { return Record(r); }

  // The import's boxes are noted but for its refusal, which the tests read
  // from the result.
  Result ImportAndReport(const QString& folder, const maintenance::MonthChoice& month,
                         const maintenance::UncheckedQuestion& askUnchecked = {}) {
    Result r = maintenance::ImportMonthFiles(quilbo::Run().CurrentCID, folder, month, askUnchecked);
    Result boxes;
    for (const Report& box : r.reports()) {
      if (box.kind == Report::Kind::StandardError) boxes.addError(box.number, box.text, box.procedure);
      else if (box.kind == Report::Kind::Message) boxes.addMessage(box.text);
    }
    Reported(boxes);
    return r;
  }

  void SetUp() override {
    EntryTest::SetUp();
    ASSERT_TRUE(ledger::WriteCompanyTable(ledger::RowValues(BooksRecord("51")), "T_COMP_MAIN"));
    ASSERT_TRUE(ledger::ResetCompanyData(quilbo::Run().CurrentCID));
    // Day vouchers from the fiscal start up to today, 2024/05/20.
    ASSERT_TRUE(Reported(entry::make_new_siwake_data("51", "2024/04/01", "2025/03/31").result));
    // Days of two months: both cash grids, a transfer out of the cash
    // account, a transfer between sub-accounts, texts with commas and
    // blanks, four decimals.
    ASSERT_TRUE(Save(Day("2024/04/10", {{"180", "1500"}, {"196", "200.5"}},
                         {Transfer("102 银行存款", "009", "", "101 现金", "004", "", "300", "存入银行")})));
    ASSERT_TRUE(Save(Day("2024/05/18", {{"180", "99.75"}, {"196", "40"}},
                         {Transfer("102 银行存款", "009", "2 建设银行", "203 应付账款", "120", "1 甲公司", "300", "房租")},
                         "零售, 现金  收入")));
    ASSERT_TRUE(Save(Day("2024/05/19", {{"196", "12.3456"}})));
    // A second set with the same keys.
    for (const char* table : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN"}) {
      QStringList cols = schema::Find(QString::fromLatin1(table))->columnNames();
      QStringList select = cols;
      select.replaceInStrings(QRegularExpression("^CID$"), "'52'");
      conn().exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE CID = '51'")
                      .arg(QString::fromLatin1(table), cols.join(u", "), select.join(u", ")));
    }
    ASSERT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
  }

  entry::DaySave Day(const QString& day, const std::map<QString, const char*>& amounts, QList<entry::TransferRow> transfers = {},
              const char* receiptText = "") {
    entry::DaySave in;
    in.voucher = Voucher(day);
    in.cashAccount = "004";
    EXPECT_TRUE(entry::ReadCashRows("51", entry::CashGrid::Receipts, in.voucher, in.receipts));
    EXPECT_TRUE(entry::ReadCashRows("51", entry::CashGrid::Payments, in.voucher, in.payments));
    for (QList<entry::CashRow>* grid : {&in.receipts, &in.payments})
      for (entry::CashRow& row : *grid)
        if (auto it = amounts.find(row.kocode); it != amounts.end()) {
          row.amount = Amt(it->second);
          if (grid == &in.receipts) row.tekiyo = QString::fromUtf8(receiptText);
        }
    in.transfers = transfers;
    return in;
  }
  bool Save(const entry::DaySave& in) {
    Money closing;
    const Result r = entry::SaveDay("51", in, closing);
    Reported(r);
    return r.ok();
  }

  // The set's lines, vouchers and day amounts, every column.
  QString State(const char* cid) {
    QStringList parts;
    for (const char* t : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN"})
      for (const QStringList& r : Rows(t, QStringLiteral("CID = '%1' ORDER BY 1, 2, 3").arg(cid))) parts << r.join(u'|');
    return parts.join(u'\n');
  }
  // Everything an import may touch.
  QString Everything() {
    QStringList parts;
    for (const char* t : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN", "T_TUKISIME", "WK_COMPANY", "T_SIMEISAI_FUKYU",
                          "T_DAY_INPUT"})
      for (const QStringList& r : Rows(t, "1 = 1 ORDER BY 1, 2, 3")) parts << r.join(u'|');
    return parts.join(u'\n');
  }

  // Whether the month holds lines to export; a failed read fails the test.
  bool HasLines(const maintenance::MonthChoice& month) {
    bool has = false;
    EXPECT_TRUE(Reported(maintenance::HasExportLines(quilbo::Run().CurrentCID, month, has, "cmdStart_Click")));
    return has;
  }

  maintenance::MonthChoice Month(const char* label) { return *maintenance::ChooseMonth(QString::fromUtf8(label)); }
  QString Folder() const { return dir.path() + QLatin1Char('/'); }

  // Changes to the set after an export, which an import of the pair undoes.
  void ChangeTheDays(bool april) {
    ASSERT_TRUE(Save(Day("2024/05/18", {{"180", "5"}})));
    if (april) { ASSERT_TRUE(Save(Day("2024/04/10", {{"196", "1"}}))); }
    conn().exec("DELETE FROM T_SI_MEISAI WHERE CID = '51' AND DENCODE = (SELECT DENCODE FROM T_SIWAKE "
                "WHERE CID = '51' AND DENDAY = '2024/05/19')");
  }

  QTemporaryDir dir;
};

}  // namespace quilbo::testing
