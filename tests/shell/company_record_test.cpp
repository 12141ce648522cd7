// The books record without its screen: the period rule and the input check,
// new ids, row values, deleting a set and leaving the screen.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/journal_sync_fault.h"
#include "fixtures/other_program.h"
#include "fixtures/result_texts.h"
#include "fixtures/test_database.h"
#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "ledger/schema.h"
#include "platform/core/clock.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "shell/company_record.h"

using namespace quilbo;
using namespace quilbo::shell;
using quilbo::testing::ResultTexts;

namespace {

// Parses a "yyyy/MM/dd" text such as "2024/02/29" into QDate(2024, 2, 29). A text in any other
// form gives Qt's invalid date.
QDate D(const char* text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd")); }
// Lets the case tables write "" for a date that is absent: the empty text becomes std::nullopt,
// and any other text goes through D.
std::optional<QDate> OD(const char* text) {
  if (!*text) return std::nullopt;
  return D(text);
}

// Builds the baseline record that the tests change: a corporate set with period number "3",
// running from 2026/01/01 to 2026/12/31 by default. Passing "" for start or end leaves that date
// empty.
CompanyRecord Record(const char* start = "2026/01/01", const char* end = "2026/12/31") {
  CompanyRecord r;
  r.company = QStringLiteral("测试公司");
  r.corporate = true;
  r.nendosu = QStringLiteral("3");
  r.kisyu = OD(start);
  r.kimatu = OD(end);
  return r;
}

// Expected both from the period rule and from the input check when a mid-term end reaches the
// start date plus one year.
const QString kOneYear =
    QStringLiteral("结束日期不能大于起始日期+1年后的日期，默认设置结束日期为开始日期一年后的日期。");
// The input check gives this for a normal period whose end does not match its start. The cases
// below show that it is not an error: the end is corrected and the check goes on.
const QString kNormalMismatch = QStringLiteral("选择了通常时，起始日期应与结束日期相呼应。");


// The boxes of every result the tests below took, in order.
QStringList boxes;

// The deletion and the leaving as the screen runs them: the outcome given,
// the boxes kept.
DeleteOutcome Delete(const QString& cid, const QString& preferredNext, QString* next) {
  // Starts as Failed, so the caller reads a failure if DeleteBooksSet leaves the outcome unset.
  DeleteOutcome outcome = DeleteOutcome::Failed;
  // The result's texts are kept in the shared list, so a test can later require that no box was
  // shown, or print them when an assertion fails.
  boxes << ResultTexts(DeleteBooksSet(cid, preferredNext, outcome, next));
  return outcome;
}

LeaveOutcome Leave() {
  // Starts as Failed for the same reason as in Delete.
  LeaveOutcome outcome = LeaveOutcome::Failed;
  boxes << ResultTexts(unload_form(outcome));
  return outcome;
}

// A save as the screen runs it: true when saved.
bool Save(const QString& cid, const CompanyRecord& r) {
  // The third argument is the procedure name that ends an error text, as the "(update_data)"
  // expected after a failed save shows.
  const Result saved = SaveCompanyRecord(cid, r, QStringLiteral("update_data"));
  boxes << ResultTexts(saved);
  // The texts are collected whether or not the save succeeded; only the success flag is returned.
  return saved.ok();
}
}  // namespace

// ------------------------------------------------------------ period rule and input check

TEST(PeriodRule, LeavingTheStartDate) {
  // Each row gives the start and end texts, the mode, the expected message, the expected corrected
  // end and whether the buttons are enabled.
  struct Case {
    const char* start;
    const char* end;
    bool midTerm;
    QString message;
    const char* newEnd;  // "" = unchanged
    bool enables;
  };
  // For a normal period the expected end is the day before the start one year on: 2024/03/01 gives
  // 2025/02/28, and 2024/02/29 gives 2025/02/27, because 2025 has no 29 February. In mid-term
  // mode, an end before the start is reset to the start. An end that reaches a full year, such as
  // 2027/04/01, is cut back to 2027/03/31. An end equal to the start is accepted unchanged. A
  // missing start is the only row that leaves the buttons disabled.
  const Case cases[] = {
      {"", "2026/12/31", false, QStringLiteral("起始日期必须输入。"), "", false},
      {"2026/01/01", "", false, QStringLiteral("显示结束日期。"), "2026/12/31", true},
      {"2024/03/01", "2024/03/01", false, QStringLiteral("显示结束日期。"), "2025/02/28", true},
      {"2024/02/29", "", false, QStringLiteral("显示结束日期。"), "2025/02/27", true},
      {"2026/04/01", "", true, QString(), "", true},
      {"2026/04/01", "2026/03/31", true, QStringLiteral("结束日期应该在起始日期之后。"), "2026/04/01", true},
      {"2026/04/01", "2027/04/01", true, kOneYear, "2027/03/31", true},
      {"2026/04/01", "2027/03/31", true, QString(), "", true},
      {"2026/04/01", "2026/04/01", true, QString(), "", true},
  };
  for (const Case& c : cases) {
    // The rows have no names, so the trace labels each failure with its dates and mode.
    SCOPED_TRACE(std::string(c.start) + " " + c.end + (c.midTerm ? " mid-term" : " normal"));
    const PeriodRuleResult r = ApplyPeriodRule(OD(c.start), OD(c.end), c.midTerm);
    EXPECT_EQ(r.message, c.message);
    // Comparing optionals means a "" row requires that no new end is proposed at all, not just an
    // unchanged one.
    EXPECT_EQ(r.newEnd, OD(c.newEnd));
    EXPECT_EQ(r.enableButtons, c.enables);
  }
}

TEST(InputCheck, RowsInTheirOrder) {
  // Each row changes the baseline record through its lambda, then lists every message in order,
  // the field that takes focus and the end date the check proposes.
  struct Case {
    const char* name;
    std::function<void(CompanyRecord&)> change;
    bool error;
    QStringList messages;
    CompanyField focus;
    const char* newEnd;
  };
  using F = CompanyField;
  // A normal mismatch adds a message without making an error, so a later failing check can still
  // add its own message and take the focus. The "normal corrected, then the rate refused" row
  // shows both messages, with the focus on the rate.
  const Case cases[] = {
      {"complete", [](CompanyRecord&) {}, false, {}, F::None, ""},
      {"company without name", [](CompanyRecord& r) { r.company = QStringLiteral("  "); }, true,
       {QStringLiteral("公司略称未输入。")}, F::Name, ""},
      {"individual without name",
       [](CompanyRecord& r) {
         // With corporate cleared, an empty name gives the owner-name message rather than the
         // company one.
         r.company.clear();
         r.corporate = false;
       },
       true, {QStringLiteral("业主姓名未输入。")}, F::Name, ""},
      {"company without period number", [](CompanyRecord& r) { r.nendosu.clear(); }, true,
       {QStringLiteral("会计年度未输入")}, F::PeriodNumber, ""},
      {"empty start", [](CompanyRecord& r) { r.kisyu.reset(); }, true, {QStringLiteral("年度起始日期未输入。")},
       F::Start, ""},
      {"empty end", [](CompanyRecord& r) { r.kimatu.reset(); }, true, {QStringLiteral("年度结束日期未输入。")},
       F::End, ""},
      {"normal from 29 February, end corrected and the check goes on",
       [](CompanyRecord& r) {
         // In normal mode this period is one day too long. The check proposes 2025/02/27, reports
         // the mismatch and still passes.
         r.kisyu = D("2024/02/29");
         r.kimatu = D("2025/02/28");
       },
       false, {kNormalMismatch}, F::None, "2025/02/27"},
      {"normal corrected, then the rate refused",
       [](CompanyRecord& r) {
         // The baseline starts on 2026/01/01, so an end of 2026/06/30 is corrected to 2026/12/31.
         // The rate, which was never set, then fails because rateEntered is true.
         r.kimatu = D("2026/06/30");
         r.rateEntered = true;
       },
       true, {kNormalMismatch, QStringLiteral("汇率未输入。")}, F::Rate, "2026/12/31"},
      {"mid-term reaching one year",
       [](CompanyRecord& r) {
         // An end exactly one year on is an error with the focus on the start. The end offered
         // instead is one day earlier.
         r.midTerm = true;
         r.kisyu = D("2026/04/01");
         r.kimatu = D("2027/04/01");
       },
       true, {kOneYear}, F::Start, "2027/03/31"},
      {"mid-term one day short of a year",
       [](CompanyRecord& r) {
         r.midTerm = true;
         r.kisyu = D("2026/04/01");
         r.kimatu = D("2027/03/31");
       },
       false, {}, F::None, ""},
      {"mid-term ending before it starts",
       [](CompanyRecord& r) {
         // An end before the start is an error, and the start date itself is offered as the end.
         r.midTerm = true;
         r.kisyu = D("2026/04/01");
         r.kimatu = D("2026/03/01");
       },
       true, {QStringLiteral("结束日期应该在起始日期之后。")}, F::Start, "2026/04/01"},
      {"rate 0 with 是", [](CompanyRecord& r) { r.rateEntered = true; }, true, {QStringLiteral("汇率未输入。")},
       F::Rate, ""},
      {"rate 0 with 否", [](CompanyRecord& r) { r.rateEntered = false; }, false, {}, F::None, ""},
      {"a rate with 是",
       [](CompanyRecord& r) {
         r.rateEntered = true;
         // Money::parse gives a value that must be dereferenced. This row assumes the text parses.
         r.rate = *Money::parse(u"6.8512");
       },
       false, {}, F::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh baseline, so no row's change carries into the next.
    CompanyRecord r = Record();
    c.change(r);
    const InputCheckResult res = CheckCompanyInput(r);
    EXPECT_EQ(res.error, c.error);
    EXPECT_EQ(res.messages, c.messages);
    EXPECT_EQ(res.focus, c.focus);
    EXPECT_EQ(res.newEnd, OD(c.newEnd));
  }
}

TEST(InputCheck, AnIndividualsHiddenPeriodNumberTakesOne) {
  // For an individual, an empty period number is no error. The check supplies "1" through
  // newNendosu rather than changing the record.
  CompanyRecord r = Record();
  r.corporate = false;
  r.nendosu.clear();
  const InputCheckResult res = CheckCompanyInput(r);
  EXPECT_FALSE(res.error);
  EXPECT_TRUE(res.messages.isEmpty());
  EXPECT_EQ(res.newNendosu, QStringLiteral("1"));
}

// ------------------------------------------------------------ ids

TEST(NewBooksId, FirstFreeFrom51) {
  // Builds zero-padded two-digit ids: 1 gives "01" and 9 gives "09", while 51 stays "51".
  auto ids = [](std::initializer_list<int> list) {
    QSet<QString> s;
    for (int i : list) s.insert(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    return s;
  };
  // Ids below 51 do not count, so {01, 02, 09} gives 51. {01, 51, 52, 54} gives the first gap, 53.
  // With every id from 51 to 99 taken, the result is kNoFreeId.
  EXPECT_EQ(NextFreeBooksId(ids({1, 2, 9})), QStringLiteral("51"));
  EXPECT_EQ(NextFreeBooksId(ids({1, 51, 52, 54})), QStringLiteral("53"));
  QSet<QString> all;
  for (int i = 51; i <= 99; ++i) all.insert(QString::number(i));
  EXPECT_EQ(NextFreeBooksId(all), kNoFreeId);
}

class BooksRecordDb : public ::testing::Test {
 protected:
  // The run state is shared by the whole process through quilbo::Run(), so each test starts from a
  // default state with the current year loaded, a fixed today of 2026/05/10 and an empty box list.
  void SetUp() override {
    quilbo::Run() = RunState{};
    quilbo::Run().NowYearLoaded = true;
    Clock::setToday(QDate(2026, 5, 10));
    boxes.clear();
  }
  // Puts the clock back to a null QDate, so the fixed day does not reach tests outside this
  // fixture.
  void TearDown() override { Clock::setToday(QDate()); }

  db::Connection& c() { return t.connection(); }
  // Reads the first column of a one-value query as an integer; a NULL or empty result reads as 0.
  qint64 Count(const QString& sql, const QVariantList& p = {}) { return c().scalar(sql, p).toLongLong(); }
  void AddSet(const QString& cid, const CompanyRecord& r = Record()) {
    // Writes the set's row the way registration does, without the input check. An ASSERT failure
    // here leaves only this helper, not the test.
    ASSERT_TRUE(ledger::WriteCompanyTable(CompanyRowValues(r, cid), QStringLiteral("T_COMP_MAIN")));
  }
  // Makes a set current as the main window's switch does.
  void MakeCurrent(const QString& cid) { ASSERT_TRUE(SwitchBooksSet(cid, QStringLiteral("cmbRuzuziData_Click"))); }
  // A voucher with a line and a day amount.
  void AddVoucher(const QString& cid, const QString& dencode) {
    // Adds one row to each of the voucher, line and day-amount tables, so one call adds 3 to what
    // Vouchers counts for that set.
    c().exec(QStringLiteral("INSERT INTO T_SIWAKE (CID, DENCODE, DENDAY) VALUES (?, ?, '2026/01/05')"), {cid, dencode});
    c().exec(QStringLiteral("INSERT INTO T_SI_MEISAI (CID, DENCODE, DENMENO, KRKIN) VALUES (?, ?, '001', 50000)"),
             {cid, dencode});
    c().exec(QStringLiteral("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KIN5) VALUES (?, '101', '2026/01', 50000)"),
             {cid});
  }
  // Sums the set's rows in the three tables: 3 means one voucher added by AddVoucher is intact,
  // and 0 means all were removed.
  qint64 Vouchers(const QString& cid) {
    return Count(QStringLiteral("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = ?"), {cid}) +
           Count(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ?"), {cid}) +
           Count(QStringLiteral("SELECT COUNT(*) FROM T_DAY_TORAN WHERE CID = ?"), {cid});
  }

  // A fixture member, so every test gets its own database.
  quilbo::testing::TestDatabase t;
};

TEST_F(BooksRecordDb, NewIdComesFromTheStoredSets) {
  QString id;
  // On the fresh database no id from 51 upward is stored, so the first free id is 51. After 51, 52
  // and 54 are added, it is 53.
  ASSERT_TRUE(NewBooksId(id, QStringLiteral("cmdTouroku_Click")));
  EXPECT_EQ(id, QStringLiteral("51"));
  for (const char* cid : {"51", "52", "54"}) AddSet(QString::fromLatin1(cid));
  ASSERT_TRUE(NewBooksId(id, QStringLiteral("cmdTouroku_Click")));
  EXPECT_EQ(id, QStringLiteral("53"));
  int count = 0;
  ASSERT_TRUE(RegisteredSetCount(count, QStringLiteral("kaisha_num_check")));
  // 12 is the count expected with the three sets just added.
  EXPECT_EQ(count, 12);
  // A failed read names the caller.
  c().exec(QStringLiteral("ALTER TABLE T_COMP_MAIN RENAME TO GONE"));
  const Result failed = NewBooksId(id, QStringLiteral("cmdTouroku_Click"));
  ASSERT_EQ(ResultTexts(failed).size(), 1);
  EXPECT_TRUE(ResultTexts(failed)[0].endsWith(QStringLiteral("(cmdTouroku_Click)")));
}

TEST_F(BooksRecordDb, RegisteredAndSavedValues) {
  CompanyRecord r = Record("2026/04/01", "2027/03/31");
  r.tname = QStringLiteral("张三");
  r.sihon = *Money::parse(u"-1234567.89");
  r.rate = *Money::parse(u"6.8512");
  r.rateEntered = true;
  r.nendosu.clear();
  // No input check runs here, so the cleared period number is stored as 0, not the "1" the check
  // would supply.
  AddSet(QStringLiteral("51"), r);
  db::Reader row = c().read(
      QStringLiteral("SELECT KISYUM, PKISYU, PKIMATU, SIINLDAY, TNAME, TFKN, NENDOSU, SIHON, RATE, KANCNG, GKBN, "
                     "NOMAL, AICODE, STKBN FROM T_COMP_MAIN WHERE CID = '51'"));
  ASSERT_TRUE(row.next());
  // KISYUM holds the start's year and month, and PKISYU and PKIMATU hold the written-out start and
  // end dates.
  EXPECT_EQ(row.text(0), QStringLiteral("2026/04"));
  EXPECT_EQ(row.text(1), QStringLiteral("2026年04月01日"));
  EXPECT_EQ(row.text(2), QStringLiteral("2027年03月31日"));
  EXPECT_EQ(row.text(3), QStringLiteral("2027/06/30"));  // three months after the end
  EXPECT_EQ(row.text(4), QStringLiteral("张三"));
  // TFKN is expected to hold the same text as TNAME.
  EXPECT_EQ(row.text(5), QStringLiteral("张三"));
  EXPECT_EQ(row.integer(6), 0);
  EXPECT_EQ(row.money(7), *Money::parse(u"-1234567.89"));
  EXPECT_EQ(row.money(8), *Money::parse(u"6.8512"));
  // KANCNG, GKBN and NOMAL read 1, 1 and 0 here. The next test, with mid-term set and no rate
  // entered, expects KANCNG 0 and NOMAL 1.
  EXPECT_EQ(row.text(9) + row.text(10) + row.text(11), QStringLiteral("110"));
  EXPECT_EQ(row.text(12), QStringLiteral("004"));
  EXPECT_EQ(row.text(13), QString());

  // Three months after the end, held to the month's last day: 2026/11/30 gives 2027/02/28, because
  // February has no 30th.
  EXPECT_EQ(FirstLastEntryDay(D("2026/12/31")), D("2027/03/31"));
  EXPECT_EQ(FirstLastEntryDay(D("2026/11/30")), D("2027/02/28"));

  // A save keeps the end date itself as the last entry day.
  ASSERT_TRUE(Save(QStringLiteral("51"), Record("2026/12/01", "2027/11/30")));
  // After a save, SIINLDAY is the end date 2027/11/30 itself, not three months later.
  // Concatenating it with KISYUM checks both values in one string.
  EXPECT_EQ(c().scalar(QStringLiteral("SELECT SIINLDAY || KISYUM FROM T_COMP_MAIN WHERE CID = '51'")).toString(),
            QStringLiteral("2027/11/302026/12"));
  // A set whose row has gone is not reported as saved.
  EXPECT_FALSE(Save(QStringLiteral("77"), Record()));
  // Only the failed save of "77" left a text. It consists of a number line, then the message
  // ending with the procedure name.
  EXPECT_EQ(boxes, QStringList({QStringLiteral("-1\n没有当前账套的基础信息。(update_data)")}));
}

// Each value of a registered set lands in the column it belongs to.
TEST_F(BooksRecordDb, EachRegisteredValueIsStoredUnderItsColumn) {
  CompanyRecord r = Record("2026/04/01", "2027/03/31");
  r.cfkn = QStringLiteral("测试有限公司");
  r.zip = QStringLiteral("100010");
  r.adrstdhk = QStringLiteral("北京市");
  r.adrs1 = QStringLiteral("东城区一号");
  r.adrs2 = QStringLiteral("二楼");
  r.tel = QStringLiteral("010-1234");
  r.fax = QStringLiteral("010-5678");
  r.tname = QStringLiteral("张三");
  r.tyaku = QStringLiteral("经理");
  r.seturitu = OD("2001/02/03");
  r.midTerm = true;
  AddSet(QStringLiteral("51"), r);
  const struct {
    const char* column;
    QString stored;
  } cases[] = {
      {"CID", QStringLiteral("51")},          {"COMPANY", QStringLiteral("测试公司")},
      {"CFKN", QStringLiteral("测试有限公司")}, {"ZIP", QStringLiteral("100010")},
      {"ADRSTDHK", QStringLiteral("北京市")},  {"ADRS1", QStringLiteral("东城区一号")},
      {"ADRS2", QStringLiteral("二楼")},       {"TEL", QStringLiteral("010-1234")},
      {"FAX", QStringLiteral("010-5678")},     {"TYAKU", QStringLiteral("经理")},
      {"TNAME", QStringLiteral("张三")},       {"TFKN", QStringLiteral("张三")},
      {"NOMAL", QStringLiteral("1")},          {"KISYU", QStringLiteral("2026/04/01")},
      {"KIMATU", QStringLiteral("2027/03/31")}, {"GKBN", QStringLiteral("1")},
      {"KANCNG", QStringLiteral("0")},         {"NENDOSU", QStringLiteral("3")},
      {"KISYUM", QStringLiteral("2026/04")},   {"SETURITU", QStringLiteral("2001/02/03")},
      {"SIINLDAY", QStringLiteral("2027/06/30")}, {"AICODE", QStringLiteral("004")},
  };
  // The loop variable c hides the fixture's c(), hence this->c(). Casting to TEXT lets integer
  // columns compare as strings, for example NENDOSU as "3".
  for (const auto& c : cases)
    EXPECT_EQ(this->c()
                  .scalar(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM T_COMP_MAIN WHERE CID = '51'")
                              .arg(QString::fromLatin1(c.column)))
                  .toString(),
              c.stored)
        << c.column;
}

TEST_F(BooksRecordDb, ReadingAPresetSetWithThePlaceholderPeriod) {
  // ReadCompanyRecord reports success and fills the optional only when the set's row exists.
  auto read = [](const char* cid) {
    std::optional<CompanyRecord> r;
    EXPECT_TRUE(ReadCompanyRecord(QString::fromLatin1(cid), r, QStringLiteral("set_data_to_form")));
    return r;
  };
  const auto preset = read("02");
  ASSERT_TRUE(preset);
  // The preset set "02" reads as the calendar year of the fixture's fixed today.
  EXPECT_EQ(preset->kisyu, D("2026/01/01"));
  EXPECT_EQ(preset->kimatu, D("2026/12/31"));
  EXPECT_TRUE(preset->corporate);
  AddSet(QStringLiteral("51"), Record("2000/01/01", "2000/12/31"));
  const auto user = read("51");
  // A set made by AddSet keeps its stored period, even one as old as 2000. The optional is
  // dereferenced without a check, so this read must find the row.
  EXPECT_EQ(user->kisyu, D("2000/01/01"));
  EXPECT_EQ(user->nendosu, QStringLiteral("3"));
  // For an unknown id the read still succeeds, but the optional stays empty.
  EXPECT_FALSE(read("77"));
}

// ------------------------------------------------------------ deleting

TEST_F(BooksRecordDb, DeletingRemovesExactlyTheSetsRowsAndSwitchesInTheSameTransaction) {
  AddSet(QStringLiteral("51"));
  AddSet(QStringLiteral("52"));
  // The deletion must reach every listed table that holds set rows, and never the master chart
  // MT_KANJO.
  const QStringList tables = TablesHoldingSetRows();
  for (const char* name : {"T_COMP_MAIN", "BT_SIWAKE", "BT_COMP_MAIN", "P_KESANSYO", "T_TUKIKAN", "T_TUKIHOJO",
                           "T_TUKISIMECHECK", "T_HOJOKAMOKU", "T_KISYUZAN", "QUILBO_YEAR_SWITCH"})
    EXPECT_TRUE(tables.contains(QString::fromLatin1(name))) << name;
  EXPECT_FALSE(tables.contains(QStringLiteral("MT_KANJO")));
  // T_COMP_MAIN is skipped because AddSet already wrote both sets there. Every other table gets
  // one row per set with only CID filled.
  for (const QString& table : tables) {
    if (table == u"T_COMP_MAIN") continue;
    for (const char* cid : {"51", "52"})
      c().exec(QStringLiteral("INSERT INTO \"%1\" (CID) VALUES (?)").arg(table), {QString::fromLatin1(cid)});
  }
  MakeCurrent(QStringLiteral("51"));
  // Kept so that the test can show the deletion and the switch leave the master chart's size as it
  // was.
  const qint64 master = Count(QStringLiteral("SELECT COUNT(*) FROM MT_KANJO"));

  // The household set is refused, untouched.
  EXPECT_EQ(Delete(QStringLiteral("01"), QStringLiteral("01"), nullptr), DeleteOutcome::Refused);
  // The refused deletion left the household set's row in place.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN WHERE CID = '01'")), 1);

  QString next;
  // If the deletion does not succeed, the kept box texts are printed.
  ASSERT_EQ(Delete(QStringLiteral("51"), QStringLiteral("01"), &next), DeleteOutcome::Deleted) << boxes.join(u'|').toStdString();
  EXPECT_EQ(next, QStringLiteral("01"));
  EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("01"));
  // The household set's label takes the year form, while the sets built by Record use the
  // period-number form seen later.
  EXPECT_EQ(quilbo::Run().PeriodLabel, QStringLiteral("2000年度"));
  for (const QString& table : tables) {
    SCOPED_TRACE(table.toStdString());
    // Each table loses exactly set 51's row and keeps set 52's.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE CID = '51'").arg(table)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE CID = '52'").arg(table)), 1);
  }
  // The working copy holds only the new current set.
  EXPECT_EQ(c().scalar(QStringLiteral("SELECT GROUP_CONCAT(CID) FROM WK_COMPANY")).toString(), QStringLiteral("01"));
  // Rows keyed 'P1' and 'P2' survive, so the deletion matches CID exactly.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIMECHECK WHERE CID IN ('P1', 'P2')")), 2);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MT_KANJO")), master);
  // The household set's chart holds as many rows as the master chart.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_KANJO")), master);  // the household set's chart
  EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = '01'")), 0);

  // Without the preferred set, the first remaining set becomes current.
  ASSERT_EQ(Delete(QStringLiteral("52"), QStringLiteral("98"), &next), DeleteOutcome::Deleted);
  // "98" is not stored, so the first remaining set, "01", becomes current.
  EXPECT_EQ(next, QStringLiteral("01"));
  // Empty even after the refused deletion of "01": neither the refusal nor the two deletions put a
  // text in their results.
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(BooksRecordDb, AFailedDeletionChangesNothing) {
  AddSet(QStringLiteral("51"));
  MakeCurrent(QStringLiteral("51"));
  AddVoucher(QStringLiteral("51"), QStringLiteral("00001"));
  // Kept to show that the failed deletion leaves the label untouched.
  const QString label = quilbo::Run().PeriodLabel;
  // The household set's month list cannot be written: the switch fails.
  c().exec(QStringLiteral("DROP TABLE T_DAY_INPUT"));
  // The CHECK rejects any row for "01", so writing the household set's month list fails inside the
  // deletion's switch.
  c().exec(QStringLiteral("CREATE TABLE T_DAY_INPUT (CID TEXT CHECK (CID <> '01'), INYM TEXT, OUTYM TEXT)"));

  // The failed switch rolls back the whole deletion: the set row, the copy, the vouchers and the
  // run state all stay.
  EXPECT_EQ(Delete(QStringLiteral("51"), QStringLiteral("01"), nullptr), DeleteOutcome::Failed);
  EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("51"));
  EXPECT_EQ(quilbo::Run().PeriodLabel, label);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN WHERE CID = '51'")), 1);
  EXPECT_EQ(c().scalar(QStringLiteral("SELECT CID FROM WK_COMPANY")).toString(), QStringLiteral("51"));
  EXPECT_EQ(Vouchers(QStringLiteral("51")), 3);
  ASSERT_FALSE(boxes.isEmpty());
}

// ------------------------------------------------------------ switching and announcing

// Counts the announcements of a changed books record and checks, inside
// each, that it comes after the commit with the run state already
// following the stored copy.
class Announcements {
 public:
  // Counts each changed signal from the singleton. Inside the handler it checks that no
  // transaction is open, meaning the commit is over, and that the run-state label already matches
  // the stored copy, or is empty when there is none.
  explicit Announcements(db::Connection& c) {
    link_ = QObject::connect(&ledger::BooksRecordEvents::instance(), &ledger::BooksRecordEvents::changed, [this, &c] {
      ++count;
      EXPECT_FALSE(c.inTransaction());
      const ledger::BooksRecordCopy copy = ledger::ReadBooksRecordCopy();
      // The label is rebuilt from the copy's GKBN, period number and start, so a run state updated
      // before its copy would fail here.
      EXPECT_EQ(quilbo::Run().PeriodLabel,
                copy.found ? PeriodLabelOf(copy.gkbn, copy.nendosu, copy.kisyu) : QString());
    });
  }
  // The handler captures this and the connection by reference, so it is disconnected before either
  // can go out of scope.
  ~Announcements() { QObject::disconnect(link_); }
  int count = 0;

 private:
  QMetaObject::Connection link_;
};

TEST_F(BooksRecordDb, EachCommittedChangeIsAnnouncedOnceAfterItsCommit) {
  AddSet(QStringLiteral("51"));
  AddSet(QStringLiteral("52"));
  // Starting from "01" makes the first step a real change of the current set.
  MakeCurrent(QStringLiteral("01"));
  Announcements announced(c());
  struct Step {
    const char* what;
    std::function<Result()> run;
    const char* current;
    const char* label;
  };
  CompanyRecord renamed = Record();
  renamed.company = QStringLiteral("改名公司");
  LeaveOutcome left = LeaveOutcome::Failed;
  DeleteOutcome deleted = DeleteOutcome::Failed;
  // Each step must announce exactly once and leave the run state, the label and the working copy
  // on the expected set. The save keeps "51" current with the same label, because the record's
  // period does not change.
  const Step steps[] = {
      {"switch", [] { return SwitchBooksSet(QStringLiteral("51"), QStringLiteral("cmbRuzuziData_Click")); }, "51",
       "第 3 期"},
      // The copy follows a save when the screen is left: the label with it.
      {"save", [&] { return SaveCompanyRecord(QStringLiteral("51"), renamed, QStringLiteral("update_data")); }, "51",
       "第 3 期"},
      {"leave", [&] { return unload_form(left); }, "51", "第 3 期"},
      {"delete",
       [&] { return DeleteBooksSet(QStringLiteral("51"), QStringLiteral("52"), deleted, nullptr); }, "52",
       "第 3 期"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int before = announced.count;
    const Result result = step.run();
    // A failing step prints its texts.
    EXPECT_TRUE(result) << ResultTexts(result).join(u'|').toStdString();
    EXPECT_EQ(announced.count, before + 1);
    EXPECT_EQ(quilbo::Run().CurrentCID, QString::fromLatin1(step.current));
    EXPECT_EQ(quilbo::Run().PeriodLabel, QString::fromUtf8(step.label));
    EXPECT_TRUE(quilbo::Run().NowYearLoaded);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT CID FROM WK_COMPANY")).toString(), QString::fromLatin1(step.current));
  }
  // The save renamed the set, so leaving refreshes rather than finding the record unchanged.
  EXPECT_EQ(left, LeaveOutcome::Refreshed);
  EXPECT_EQ(deleted, DeleteOutcome::Deleted);
  // The switched set has its month lists and its chart.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '52'")), 13);
  EXPECT_GT(Count(QStringLiteral("SELECT COUNT(*) FROM T_KISYUZAN WHERE CID = '52'")), 0);
}

TEST_F(BooksRecordDb, AFailedSwitchLeavesThePreviousSetCurrentInEveryRespect) {
  AddSet(QStringLiteral("51"));
  MakeCurrent(QStringLiteral("01"));
  // The year archived and its switch stored: the previous year is in.
  c().exec(QStringLiteral("INSERT INTO BT_COMP_MAIN SELECT * FROM T_COMP_MAIN WHERE CID = '01'"));
  ledger::StorePreviousYearSwitch(QStringLiteral("01"));
  ledger::TakeRunStateFromBooks();
  ASSERT_FALSE(quilbo::Run().NowYearLoaded);
  // The month list's row count before any attempt, so nothing written by a failed switch can stay.
  const qint64 months = Count(QStringLiteral("SELECT COUNT(*) FROM T_DAY_INPUT"));
  Announcements announced(c());
  // Checks every part of "still on 01": no announcement, no open transaction, the run state, the
  // label, the year flag, the copy and both month lists.
  auto expectUnchanged = [&] {
    EXPECT_EQ(announced.count, 0);
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("01"));
    EXPECT_EQ(quilbo::Run().PeriodLabel, QStringLiteral("2000年度"));
    EXPECT_FALSE(quilbo::Run().NowYearLoaded);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT CID FROM WK_COMPANY")).toString(), QStringLiteral("01"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_DAY_INPUT")), months);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '51'")), 0);
  };

  // Another program holds the file: the question to try again, nothing changed.
  {
    // The other program holds the database file only inside this block, so the later checks and
    // the next attempt run without it.
    quilbo::testing::OtherProgram other(t.databasePath());
    const Result busy = SwitchBooksSet(QStringLiteral("51"), QStringLiteral("cmbRuzuziData_Click"));
    // A held file is reported as in use, which leads to the question to try again rather than a
    // plain error box.
    EXPECT_TRUE(busy.isDatabaseInUse());
  }
  expectUnchanged();

  // A routine that fails half-way: its box, the rest rolled back.
  c().exec(QStringLiteral("ALTER TABLE T_KISYUZAN RENAME TO GONE"));
  const Result failed = SwitchBooksSet(QStringLiteral("51"), QStringLiteral("cmbRuzuziData_Click"));
  EXPECT_FALSE(failed);
  ASSERT_EQ(ResultTexts(failed).size(), 1);
  EXPECT_TRUE(ResultTexts(failed)[0].endsWith(QStringLiteral("(change_kanjo_data)")));
  expectUnchanged();
}

// A commit that fails after it took effect: the set the file now holds is
// current, with its label, announced once; the message says it cannot be
// known whether the change was written.
TEST_F(BooksRecordDb, ASetChangeWhoseCommitFailedFollowsWhatTheFileHolds) {
  // Set 51 exists for both cases. The first case switches to it, and the second deletes it.
  AddSet(QStringLiteral("51"));
  DeleteOutcome deleted = DeleteOutcome::Failed;
  struct Case {
    const char* what;
    const char* currentBefore;
    std::function<Result()> change;
    const char* currentAfter;
  } cases[] = {
      {"switch", "01", [] { return SwitchBooksSet(QStringLiteral("51"), QStringLiteral("cmbRuzuziData_Click")); }, "51"},
      {"delete", "51",
       [&] { return DeleteBooksSet(QStringLiteral("51"), QStringLiteral("01"), deleted, nullptr); }, "01"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case sets its own starting set, so the deletion case does not depend on the switch
    // case.
    MakeCurrent(QString::fromLatin1(k.currentBefore));
    Announcements announced(c());
    Result failed;
    {
      // The fault is armed only after the reopen, so the reopen itself is outside it. The ASSERT
      // then requires that the change's commit met the failing sync. The connection is closed
      // before the fault is destroyed and reopened afterwards for the checks.
      quilbo::testing::JournalSyncFault fault;
      c().reopen();
      fault.arm();
      failed = k.change();
      ASSERT_TRUE(fault.failed()) << "the commit met no failing sync";
      c().close();
    }
    c().reopen();
    EXPECT_FALSE(failed);
    ASSERT_EQ(ResultTexts(failed).size(), 1);
    // The one text says it cannot be known whether the change was written.
    EXPECT_TRUE(ResultTexts(failed)[0].contains(QStringLiteral("不能确定这次的改动是否已经写入账簿")));
    // The file holds the change, and the run state follows the file rather than the failure.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT CID FROM WK_COMPANY")).toString(), QString::fromLatin1(k.currentAfter));
    EXPECT_EQ(quilbo::Run().CurrentCID, QString::fromLatin1(k.currentAfter));
    const QString label = quilbo::Run().PeriodLabel;
    // Taking the run state again from the books must give the same label, so the label already
    // matched what the file holds.
    ledger::TakeRunStateFromBooks();
    EXPECT_EQ(label, quilbo::Run().PeriodLabel);
    EXPECT_EQ(announced.count, 1);
  }
}

// ------------------------------------------------------------ leaving

TEST_F(BooksRecordDb, LeavingComparesTheRecordAndRemovesVouchersOfAChangedStart) {
  AddSet(QStringLiteral("51"));
  AddSet(QStringLiteral("52"));
  MakeCurrent(QStringLiteral("51"));
  AddVoucher(QStringLiteral("51"), QStringLiteral("00001"));
  AddVoucher(QStringLiteral("52"), QStringLiteral("00001"));

  // Unchanged: nothing happens.
  EXPECT_EQ(Leave(), LeaveOutcome::Unchanged);
  // With nothing changed, leaving leaves the vouchers alone.
  EXPECT_EQ(Vouchers(QStringLiteral("51")), 3);

  // A saved rate alone reaches the copy at once; the vouchers stay.
  CompanyRecord r = Record();
  r.rate = *Money::parse(u"7.1");
  ASSERT_TRUE(Save(QStringLiteral("51"), r));
  EXPECT_EQ(Leave(), LeaveOutcome::Refreshed);
  // Read as an integer, the stored rate 7.1 is 71000, that is, four decimal places.
  EXPECT_EQ(c().scalar(QStringLiteral("SELECT RATE FROM WK_COMPANY")).toLongLong(), 71000);
  EXPECT_EQ(Vouchers(QStringLiteral("51")), 3);

  // A new start date: the set's vouchers, lines and day amounts go, the
  // copy, the label and the month list follow; the other set keeps its own.
  r = Record("2026/04/01", "2027/03/31");
  // With period number 4, the label after leaving is expected to be "第 4 期".
  r.nendosu = QStringLiteral("4");
  ASSERT_TRUE(Save(QStringLiteral("51"), r));
  // Gone with the save itself: a program end before leaving keeps none.
  EXPECT_EQ(Vouchers(QStringLiteral("51")), 0);
  // Leaving after the new start refreshes the copy, the label and the month list. The other set's
  // three rows stay.
  EXPECT_EQ(Leave(), LeaveOutcome::Refreshed);
  EXPECT_EQ(Vouchers(QStringLiteral("51")), 0);
  EXPECT_EQ(Vouchers(QStringLiteral("52")), 3);
  EXPECT_EQ(c().scalar(QStringLiteral("SELECT KISYU FROM WK_COMPANY")).toString(), QStringLiteral("2026/04/01"));
  EXPECT_EQ(quilbo::Run().PeriodLabel, QStringLiteral("第 4 期"));
  // The month list now begins at the new start's month.
  EXPECT_EQ(c().scalar(QStringLiteral("SELECT MIN(INYM) FROM T_DAY_INPUT WHERE CID = '51'")).toString(),
            QStringLiteral("2026/04"));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(BooksRecordDb, ANewStartDateAndTheRemovalOfTheVouchersAreOneSave) {
  AddSet(QStringLiteral("51"));
  MakeCurrent(QStringLiteral("51"));
  AddVoucher(QStringLiteral("51"), QStringLiteral("00001"));
  // The removal fails: the record keeps its old start date as well.
  c().exec(QStringLiteral("CREATE TRIGGER break_siwake BEFORE DELETE ON T_SIWAKE BEGIN SELECT RAISE(ABORT, 'x'); END"));
  // The trigger aborts any delete on T_SIWAKE, so removing the vouchers fails. The whole save then
  // fails, with no transaction left open, the old start date kept and the three voucher rows
  // intact.
  EXPECT_FALSE(Save(QStringLiteral("51"), Record("2026/04/01", "2027/03/31")));
  EXPECT_FALSE(c().inTransaction());
  EXPECT_EQ(c().scalar(QStringLiteral("SELECT KISYU FROM T_COMP_MAIN WHERE CID = '51'")).toString(),
            QStringLiteral("2026/01/01"));
  EXPECT_EQ(Vouchers(QStringLiteral("51")), 3);
  // With the trigger gone, the same save can succeed.
  c().exec(QStringLiteral("DROP TRIGGER break_siwake"));
  // An unchanged start date keeps the vouchers; a new one removes them at once.
  ASSERT_TRUE(Save(QStringLiteral("51"), Record()));
  // A save with the unchanged start date 2026/01/01 removes nothing.
  EXPECT_EQ(Vouchers(QStringLiteral("51")), 3);
  ASSERT_TRUE(Save(QStringLiteral("51"), Record("2026/04/01", "2027/03/31")));
  EXPECT_EQ(c().scalar(QStringLiteral("SELECT KISYU FROM T_COMP_MAIN WHERE CID = '51'")).toString(),
            QStringLiteral("2026/04/01"));
  EXPECT_EQ(Vouchers(QStringLiteral("51")), 0);
}

TEST_F(BooksRecordDb, AFailedLeavingKeepsVouchersAndCopy) {
  AddSet(QStringLiteral("51"));
  MakeCurrent(QStringLiteral("51"));
  AddVoucher(QStringLiteral("51"), QStringLiteral("00001"));
  // The new start date removes the vouchers within this save, before any leaving.
  ASSERT_TRUE(Save(QStringLiteral("51"), Record("2026/04/01", "2027/03/31")));
  const QString label = quilbo::Run().PeriodLabel;
  // Dropping the month table makes the refresh on leaving fail.
  c().exec(QStringLiteral("DROP TABLE T_TUKISIME"));

  EXPECT_EQ(Leave(), LeaveOutcome::Failed);
  // The vouchers went with the save of the new start date.
  EXPECT_EQ(Vouchers(QStringLiteral("51")), 0);
  // The failed leave did not refresh the copy: it still has the old start while the record has the
  // new one, and the label is as before.
  EXPECT_EQ(c().scalar(QStringLiteral("SELECT KISYU FROM WK_COMPANY")).toString(), QStringLiteral("2026/01/01"));
  EXPECT_EQ(quilbo::Run().PeriodLabel, label);
  ASSERT_FALSE(boxes.isEmpty());
}

// The start-up load returns what the main window shows, or its failure with
// the procedure to name; it shows no box of its own and leaves nothing of a
// failed load behind.
TEST(StartupLoad, ReturnsTheSetsOrItsFailureWithoutABox) {
  struct Case {
    const char* name;
    // Each case prepares a fresh database, sets a stale run state, loads, and checks the result,
    // the announcement count, the boxes and what stays in the file.
    QStringList prepare;   // run on the fresh database first
    bool ok;
    QString current;       // CurrentCID afterwards (a failure leaves the one before)
    QString errorText;     // contained in the failure's text
    QStringList shown;     // the boxes shown meanwhile (the routine's own)
  };
  const QString first = QStringLiteral("01");
  // An empty set table gives kNoSet and success, even when the copy names a set. A copy naming a
  // stored set keeps that set. A copy naming an unknown id falls back to "01". Both failures leave
  // kNoSet.
  const Case cases[] = {
      {"no set", {"DELETE FROM T_COMP_MAIN"}, true, kNoSet, {}, {}},
      {"no set, the copy names one gone",
       {"DELETE FROM T_COMP_MAIN",
        "INSERT INTO WK_COMPANY (CID, COMPANY, KISYU, GKBN, NENDOSU) VALUES ('03', 'old', '2009/01/01', '0', 1)"},
       true, kNoSet, {}, {}},
      {"the copy names a set", {"INSERT INTO WK_COMPANY (CID, COMPANY) VALUES ('03', 'old')"}, true, "03", {}, {}},
      {"the copy names a deleted set", {"INSERT INTO WK_COMPANY (CID, COMPANY) VALUES ('77', 'old')"}, true, first, {},
       {}},
      {"a statement fails",
       {"INSERT INTO WK_COMPANY (CID, COMPANY) VALUES ('02', 'old')",
        "CREATE TRIGGER break BEFORE INSERT ON WK_COMPANY BEGIN SELECT RAISE(ABORT, 'WK_COMPANY 损坏'); END"},
       false, kNoSet, "WK_COMPANY 损坏", {}},
      {"a routine fails",
       {"INSERT INTO WK_COMPANY (CID, COMPANY) VALUES ('02', 'old')", "DROP TABLE T_TUKISIME"},
       false, kNoSet, {}, {"(SetTukisimeData)"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new database per case, so one case's dropped table or trigger does not reach the next.
    quilbo::testing::TestDatabase fresh;
    for (const QString& sql : k.prepare) fresh.connection().exec(sql);
    // Read before the load, so that after a rolled-back load the copy can be compared with it.
    const QString copyBefore = fresh.connection().scalar(QStringLiteral("SELECT COMPANY FROM WK_COMPANY")).toString();
    // CurrentCID starts as kNoSet and the label as stale text, so a success must replace both and
    // a failure must leave CurrentCID as it was.
    quilbo::Run() = RunState{};
    quilbo::Run().CurrentCID = kNoSet;
    quilbo::Run().PeriodLabel = QStringLiteral("旧标签");
    QList<int> steps;
    StartupSets loaded;
    Announcements announced(fresh.connection());
    // The progress callback records each percent and requires the same text for every step.
    const Result result = LoadStartupSets(
        [&](int percent, const QString& text) {
          steps << percent;
          EXPECT_EQ(text, QStringLiteral("装载日期输入数据。"));
        },
        loaded);

    EXPECT_EQ(result.ok(), k.ok);
    // A committed load is announced once; a rolled-back one not at all.
    EXPECT_EQ(announced.count, k.ok ? 1 : 0);
    EXPECT_FALSE(result.isDatabaseInUse());
    EXPECT_FALSE(fresh.connection().inTransaction());
    EXPECT_EQ(quilbo::Run().CurrentCID, k.current);
    // The routine's own boxes, then (failed) the load's standard error box,
    // checked below.
    const QStringList boxTexts = ResultTexts(result);
    // A success carries only the routine's own boxes. A failure carries one more, the load's
    // standard error, at the end.
    ASSERT_EQ(boxTexts.size(), k.shown.size() + (k.ok ? 0 : 1)) << boxTexts.join(" | ").toStdString();
    for (int i = 0; i < k.shown.size(); ++i) EXPECT_TRUE(boxTexts[i].endsWith(k.shown[i]));
    if (k.ok) {
      const qint64 stored = fresh.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM T_COMP_MAIN")).toLongLong();
      ASSERT_EQ(static_cast<qint64>(loaded.sets.size()), stored);
      // With no set stored, the load reports index -1, shows no progress step, empties the copy
      // and clears the label.
      if (stored == 0) {
        EXPECT_EQ(loaded.currentIndex, -1);
        EXPECT_TRUE(steps.isEmpty());
        EXPECT_EQ(fresh.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM WK_COMPANY")).toLongLong(), 0);
        EXPECT_TRUE(quilbo::Run().PeriodLabel.isEmpty());
        continue;
      }
      ASSERT_GE(loaded.currentIndex, 0);
      EXPECT_EQ(loaded.sets[loaded.currentIndex].cid, k.current);
      // A load that finds sets reports one progress step, at 50.
      EXPECT_EQ(steps, QList<int>{50});
      EXPECT_FALSE(quilbo::Run().PeriodLabel.isEmpty());
      EXPECT_EQ(fresh.connection().scalar(QStringLiteral("SELECT CID FROM WK_COMPANY")).toString(), k.current);
      EXPECT_GT(fresh.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM T_DAY_INPUT")).toLongLong(), 0);
    } else {
      // The last report names set_start. A failing statement gives a nonzero number and the
      // database's message. A failing routine gives number 0 and no text, after the routine's own
      // box.
      const Report& failure = result.reports().back();
      EXPECT_EQ(failure.kind, Report::Kind::StandardError);
      EXPECT_EQ(failure.procedure, QStringLiteral("set_start"));
      if (k.errorText.isEmpty()) {
        EXPECT_EQ(failure.number, 0);
        EXPECT_TRUE(failure.text.isEmpty());
      } else {
        EXPECT_NE(failure.number, 0);
        EXPECT_TRUE(failure.text.contains(k.errorText)) << failure.text.toStdString();
      }
      // Rolled back: the copy is the one from before the load.
      EXPECT_EQ(fresh.connection().scalar(QStringLiteral("SELECT COMPANY FROM WK_COMPANY")).toString(), copyBefore);
      // The month list stays empty, as in the fresh database.
      EXPECT_EQ(fresh.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM T_DAY_INPUT")).toLongLong(), 0);
    }
  }
}
