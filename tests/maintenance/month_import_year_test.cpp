// The month import against the loaded fiscal year: a year that begins in
// the middle of a month shares that month with the year before, a year
// that ends in the middle of one shares it with the year after, and a
// closed year switched in for correction ends at its fiscal end.
#include "month_fixture.h"

#include <QTemporaryDir>

#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "maintenance/backup_writer.h"
#include "maintenance/year_end.h"
#include "maintenance/year_end_internal.h"
#include "platform/core/run_state.h"

using namespace quilbo;
using maintenance::MonthChoice;
using quilbo::testing::ReadBytes;
using quilbo::testing::Snapshot;
using quilbo::testing::WriteBytes;

namespace {

// Set "51" in the year 2024/03/16 to 2025/03/15, input up to 2025/06/15,
// with a day voucher for every day of it and no saved day yet (the opening
// cash of 1000 alone).
class MonthImportYear : public quilbo::testing::MonthFiles {
 protected:
  void SetUp() override {
    MonthFiles::SetUp();
    for (const char* table : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN"})
      conn().exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    // The chart's opening balances, which the year-end carries: the cash of
    // 1000 and the paid-in capital it came from.
    conn().exec("UPDATE T_KANJO SET KISYUZAN = 10000000 WHERE KOCODE IN ('004', '155')");
    quilbo::Run().AppFolder = db_->folder();
    SetYear("2024/03/16", "2025/03/15", "2025/06/15");
    ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, "2024/03", "2025/03"));
    Clock::setToday(QDate(2025, 3, 31));
    ASSERT_TRUE(Reported(entry::make_new_siwake_data("51", "2024/03/16", "2025/06/15").result));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
  }

  void SetYear(const char* kisyu, const char* kimatu, const char* inputEnd) {
    conn().exec("UPDATE T_COMP_MAIN SET KISYU = ?, KIMATU = ?, SIINLDAY = ? WHERE CID = '51'",
                {QString::fromLatin1(kisyu), QString::fromLatin1(kimatu), QString::fromLatin1(inputEnd)});
    ASSERT_TRUE(Reported(ledger::ResetCompanyData(quilbo::Run().CurrentCID)));
  }

  // A line of set 51 with the fields given, the rest copied from the line
  // of the voucher of day `from`.
  void CopyLine(const char* from, const char* dencode, const char* day) {
    QStringList cols = schema::Require(u"T_SI_MEISAI").columnNames();
    QStringList select = cols;
    select.replaceInStrings(QRegularExpression("^DENCODE$"), QStringLiteral("'%1'").arg(QString::fromLatin1(dencode)));
    select.replaceInStrings(QRegularExpression("^SIDAY$"), QStringLiteral("'%1'").arg(QString::fromLatin1(day)));
    select.replaceInStrings(QRegularExpression("^DATEYM$"),
                            QStringLiteral("'%1'").arg(QString::fromLatin1(day).left(7)));
    conn().exec(QStringLiteral("INSERT INTO T_SI_MEISAI (%1) SELECT %2 FROM T_SI_MEISAI WHERE CID = '51' AND SIDAY = ? "
                               "LIMIT 1")
                    .arg(cols.join(u", "), select.join(u", ")),
                {QString::fromLatin1(from)});
  }

  // The opening balance of an account in the loaded year, in plain figures.
  std::string Opening(const char* kocode) {
    return Money::fromRaw(
               conn().scalar("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?", {QString::fromLatin1(kocode)}).toLongLong())
        .toPlainString()
        .toStdString();
  }
};

}  // namespace

// The year ends on 2025/03/15; a copy of its books, restored from older
// data, holds a sale of 50 on 2025/03/20 (before the input end, so the day
// sheet took it) and exports March. After the year-end the next year sells
// 30 on 2025/03/25. With the closed year switched in, that pair would bring
// the 50 into the closed year: its profit and, after the return, the new
// year's opening cash and undistributed profit would count it. The import
// refuses it, naming the day, and the books stay as they were.
TEST_F(MonthImportYear, APairWithDaysAfterAClosedYearsEndIsRefusedThere) {
  const MonthChoice march = Month("2025年3月");
  const QString path = conn().databasePath();
  ASSERT_TRUE(Save(Day("2025/03/10", {{"180", "100"}})));
  // The older copy: the same year with the sale of 2025/03/20.
  QTemporaryDir copies;
  const QString books = copies.filePath("books.mdb");
  conn().close();
  ASSERT_TRUE(QFile::copy(path, books));
  conn().reopen();
  ASSERT_TRUE(Save(Day("2025/03/20", {{"180", "50"}})));
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), march)));
  conn().close();
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::copy(books, path));
  conn().reopen();

  // The books themselves: the year-end, then a sale in the new year.
  const maintenance::FiscalYear closed{"2024/03/16", "2025/03/15"};
  ASSERT_TRUE(Reported(maintenance::CarryForward(quilbo::Run().CurrentCID, closed, Money())));
  ASSERT_TRUE(Save(Day("2025/03/25", {{"180", "30"}})));
  EXPECT_EQ(Opening("004"), "1100");
  EXPECT_EQ(Opening("353"), "100");

  maintenance::BackupRequest backup;
  backup.folder = maintenance::BackupFolder::Temp;
  backup.appFolder = quilbo::Run().AppFolder;
  backup.setName = QStringLiteral("测试公司");
  backup.rows = maintenance::BackupRows::CurrentYear;
  backup.showNotice = false;
  ASSERT_TRUE(Reported(maintenance::DataBackUp(quilbo::Run().CurrentCID, backup)));
  ASSERT_TRUE(Reported(maintenance::SwitchToPreviousYearWithoutCopy(quilbo::Run().CurrentCID)));
  ASSERT_TRUE(ledger::PreviousYearSwitchedIn("51"));

  const QString before = Everything();
  const Result r = ImportAndReport(Folder(), march);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.refusal().toStdString(), "文件“Data51_2025年3月.CSV”：有上一年度结束日 2025/03/15 之后以下日期的数据：\r\n"
                                       "2025/03/20\r\n"
                                       "上一年度已经结转，这些日期属于本年度，不能恢复到上一年度。\r\n"
                                       "请返回本年度后，在本年度输入这些日期的凭证。\n数据没有恢复。");
  EXPECT_EQ(Everything(), before);

  const QString held = maintenance::CurrentYearFolder(quilbo::Run().AppFolder, "51");
  ASSERT_TRUE(Reported(
      maintenance::ReturnToCurrentYearNow(quilbo::Run().CurrentCID, held, "2024/03", "2025/03", "2025/03/15")));
  EXPECT_FALSE(ledger::PreviousYearSwitchedIn("51"));
  // The closed year's profit of 100, as before the switch.
  EXPECT_EQ(Opening("004"), "1100");
  EXPECT_EQ(Opening("353"), "100");
  EXPECT_EQ(column("SELECT SIDAY FROM BT_SI_MEISAI WHERE CID = '51' AND DATEYM = '2025/03' AND KRKIN <> 0 "
                   "ORDER BY SIDAY").join(u' ').toStdString(),
            "2025/03/10");
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND SIDAY = '2025/03/25' AND KRKIN <> 0"), 1);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// A pair whose books record begins the loaded year but ends it on another
// day comes from books of another year (the fiscal end was changed in one
// of them): refused as another year's pair, with or without its record,
// and the month's lines stay as they are.
TEST_F(MonthImportYear, APairOfTheSameStartButAnotherEndIsRefusedAndRemovesNoLine) {
  const MonthChoice may = Month("2024年5月");
  ASSERT_TRUE(Save(Day("2024/05/18", {{"180", "100"}})));
  SetYear("2024/03/16", "2025/03/31", "2025/06/15");
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  SetYear("2024/03/16", "2025/03/15", "2025/06/15");
  ASSERT_TRUE(Save(Day("2024/05/18", {{"180", "5"}})));
  const QString before = Everything();
  for (const bool withRecord : {true, false}) {
    SCOPED_TRACE(withRecord ? "with its record" : "without its record");
    if (!withRecord) {
      ASSERT_TRUE(QFile::remove(Folder() + maintenance::MonthRecordName("Data51_2024年5月.CSV")));
    }
    const Result r = ImportAndReport(Folder(), may, [](const QString&) { return true; });
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.refusal().contains(QStringLiteral("这对文件是 2024/03/16～2025/03/31 会计年度的 2024年5月 的数据，"
                                                  "当前载入的是 2024/03/16～2025/03/15 会计年度，不能恢复到这个年度。")))
        << r.refusal().toStdString();
    EXPECT_EQ(Everything(), before);
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// The year begins on 2024/03/16: March 2024 holds a day of the year before
// (a line of 2024/03/10, kept from that year), which the pair of the
// year's first month cannot hold. The import replaces the month's lines
// from the fiscal start on; the earlier line stays.
TEST_F(MonthImportYear, TheFirstMonthOfAYearBeginningMidMonthKeepsTheDaysBeforeItsStart) {
  const MonthChoice march = Month("2024年3月");
  ASSERT_TRUE(Save(Day("2024/03/20", {{"180", "70"}})));
  CopyLine("2024/03/20", "99999", "2024/03/10");
  const char* kEarlier = "SELECT DENCODE || '|' || SIDAY || '|' || KRKIN FROM T_SI_MEISAI WHERE CID = '51' "
                         "AND SIDAY < '2024/03/16'";
  const QStringList earlier = column(kEarlier);
  ASSERT_EQ(earlier.size(), 1);
  const QString lines = QStringLiteral("SELECT DENCODE || '|' || DENMENO || '|' || SIDAY || '|' || KRKIN FROM T_SI_MEISAI "
                                       "WHERE CID = '51' ORDER BY 1");
  const QStringList before = column(lines);
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), march)));
  EXPECT_FALSE(ReadBytes(Folder() + QStringLiteral("Data51_2024年3月.CSV")).contains("2024/03/10"));

  ASSERT_TRUE(Save(Day("2024/03/20", {{"180", "5"}})));
  ASSERT_NE(column(lines), before);
  const Result r = ImportAndReport(Folder(), march);
  ASSERT_TRUE(r.ok()) << r.refusal().toStdString();
  EXPECT_EQ(column(kEarlier).join(u' ').toStdString(), earlier.join(u' ').toStdString());
  EXPECT_EQ(column(lines).join(u' ').toStdString(), before.join(u' ').toStdString());
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// A pair of the year's first month holding a line dated before the fiscal
// start (a voucher of its own, so that nothing else refuses it) is refused
// naming that line, and nothing changes.
TEST_F(MonthImportYear, APairWithALineBeforeTheYearsStartIsRefusedNamingIt) {
  const MonthChoice march = Month("2024年3月");
  ASSERT_TRUE(Save(Day("2024/03/20", {{"180", "70"}, {"196", "20"}})));
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), march)));
  // Read as a pair without its record, so the line itself is refused.
  ASSERT_TRUE(QFile::remove(Folder() + maintenance::MonthRecordName("Data51_2024年3月.CSV")));
  const QString linePath = Folder() + QStringLiteral("Data51_2024年3月.CSV");
  QStringList records = text::FromGbk(ReadBytes(linePath)).split(QStringLiteral("\r\n"));
  ASSERT_GE(records.size(), 3);
  QStringList f = records[1].mid(1, records[1].size() - 2).split(QStringLiteral("\",\""));
  f[0] = QStringLiteral("99999");  // DENCODE
  f[3] = QStringLiteral("2024/03/10");  // SIDAY
  records[1] = u'"' + f.join(QStringLiteral("\",\"")) + u'"';
  WriteBytes(linePath, text::ToGbk(records.join(QStringLiteral("\r\n"))));

  const QString before = Everything();
  const auto folder = Snapshot(Folder());
  const Result r = ImportAndReport(Folder(), march);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.refusal().toStdString(),
            "文件“Data51_2024年3月.CSV”第 2 行：日期 2024/03/10 不在本会计年度（2024/03/16～2025/06/15）内。\n"
            "数据没有恢复。");
  EXPECT_EQ(Everything(), before);
  EXPECT_EQ(Snapshot(Folder()), folder);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}
