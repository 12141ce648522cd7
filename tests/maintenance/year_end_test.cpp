// The year-end, the switch to the previous year and back, and the
// clearing of the loaded year as the logic runs them: the balances carried,
// the archive, a failure at any step, a file in trouble, and the restores
// that undo a year-end.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "books/annual_statement.h"
#include "fixtures/other_program.h"
#include "fixtures/result_texts.h"
#include "folder_files.h"
#include "ledger/books_record.h"
#include "ledger/monthly_totals.h"
#include "maintenance/record_file.h"
#include "maintenance/restore_load.h"
#include "platform/db/db_error.h"
#include "platform/db/file_problem.h"
#include "restore_fixture.h"
#include "year_end_fixture.h"

using namespace quilbo;
using namespace quilbo::maintenance;
using quilbo::testing::kClosed;
using quilbo::testing::kSetName;
using quilbo::testing::M;
using quilbo::testing::YearEnd;


TEST_F(YearEnd, OpeningBalancesAreTheClosingBalancesOfTheJournal) {
  ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, M("6.5")))) << boxes.join(" | ").toStdString();
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();

  Money debit, credit;
  for (const QString& code : postingAccounts()) {
    SCOPED_TRACE(code.toStdString());
    Money expected;
    if (code == "171") expected = M(chartRow("171").opening) + profitUpTo(kEnd);
    else if (code >= "004" && code <= "173") expected = closing(code);
    EXPECT_EQ(opening(code), expected);
    EXPECT_EQ(Money::fromRaw(conn().scalar("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = '51' AND KOCODE = ?", {code})
                                 .toLongLong()),
              expected);
    (QString(chartRow(code).side) == "0" ? debit : credit) += expected;
  }
  EXPECT_EQ(debit, credit);
  EXPECT_NE(debit, Money());
  // Sub-accounts of a balance-sheet account carry; those of an expense
  // account start at 0 as their account does.
  for (const char* sub : {"01", "02", "03"}) EXPECT_EQ(subOpening("010", sub), closing("010", sub)) << sub;
  EXPECT_EQ(subOpening("120", "01"), closing("120", "01"));
  EXPECT_NE(subOpening("010", "01"), M("3000"));
  EXPECT_EQ(subOpening("251", "01"), Money());
  EXPECT_EQ(subOpening("251", "02"), Money());
  EXPECT_EQ(column("SELECT DISTINCT RATE FROM T_KISYUZAN WHERE CID = '51'"), QStringList({"65000"}));
}

// The program hands the year-end the real annual profit statement: it runs
// inside the year-end's transaction and the closed year's vector is stored
// as the next year's previous-year column.
TEST_F(YearEnd, TheRealAnnualStatementStoresTheClosedYearsVector) {
  ASSERT_TRUE(ledger::msum_main("51", kStart, kEnd));
  const books::AmountVector expected = books::ProfitVector("51", kEnd);
  ASSERT_GE(expected.size(), 64);
  ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, M("6.5")))) << boxes.join(" | ").toStdString();
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
  QStringList kin;
  for (int i = 1; i <= 64; ++i) kin << QStringLiteral("KIN%1").arg(i);
  db::Reader r = conn().read(QStringLiteral("SELECT %1 FROM P_KESANSYO WHERE CID = '51' AND DATEYMD = ?").arg(kin.join(',')),
                             {kClosed.endDate});
  ASSERT_TRUE(r.next());
  bool any = false;
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(Money::fromRaw(r.value(i).toLongLong()), expected[i]) << "KIN" << i + 1;
    any = any || expected[i] != Money();
  }
  EXPECT_TRUE(any);
  EXPECT_FALSE(r.next());
}

TEST_F(YearEnd, TheArchiveHoldsTheClosedYearAndTheNewYearStartsClean) {
  const QStringList tables = {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_INPUT", "T_DAY_TORAN", "T_KISYUZAN",
                              "T_HOJOKAMOKU", "T_TUKISIME", "T_COMP_MAIN"};
  QMap<QString, QStringList> before;
  for (const QString& t : tables) before[t] = SetRowsOf(t, "1");
  const QStringList chart = column("SELECT '51|' || KOCODE || '|' || KISYUZAN FROM T_KANJO ORDER BY 1");
  ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));

  for (const QString& t : tables) EXPECT_EQ(SetRowsOf("BT_" + t.mid(2), "1"), before[t]) << t.toStdString();
  EXPECT_EQ(column("SELECT CID || '|' || KOCODE || '|' || KISYUZAN FROM BT_KANJO ORDER BY 1"), chart);
  EXPECT_EQ(column("SELECT KIN1 FROM BT_KESANSYO WHERE CID = '51'"), QStringList({"999"}));
  EXPECT_EQ(column("SELECT DATEYMD FROM P_KESANSYO WHERE CID = '51'"), QStringList({"2010/03/31"}));

  EXPECT_EQ(column("SELECT KISYU || KIMATU || NENDOSU || KISYUM || SIINLDAY || PKISYU || PKIMATU FROM T_COMP_MAIN WHERE CID = '51'"),
            QStringList({"2010/04/012011/03/3122010/042011/03/312010年04月01日2011年03月31日"}));
  EXPECT_EQ(column("SELECT KISYU || KIMATU FROM WK_COMPANY"), QStringList({"2010/04/012011/03/31"}));
  // The next year's two vouchers survive, renumbered from 00001 with their lines.
  EXPECT_EQ(column("SELECT DENCODE || DENNO || DENDAY FROM T_SIWAKE ORDER BY 1"),
            QStringList({"00001000012010/04/02", "00002000022010/04/03"}));
  EXPECT_EQ(column("SELECT DENCODE || SIDAY FROM T_SI_MEISAI ORDER BY 1"),
            QStringList({"000012010/04/02", "000022010/04/03"}));
  EXPECT_EQ(column("SELECT DATEYM FROM T_DAY_TORAN"), QStringList({"2010/04"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKIKAN") + count("SELECT COUNT(*) FROM T_TUKIHOJO"), 0);
  EXPECT_EQ(column("SELECT INYM FROM T_DAY_INPUT WHERE CID = '51' ORDER BY 1").first(), "2010/04");
  EXPECT_EQ(column("SELECT DATEYM || SYORIFLG FROM T_TUKISIME WHERE CID = '51' ORDER BY 1").mid(0, 2),
            QStringList({"2010/000", "2010/040"}));

  // The new year's opening month carries the closed year's balance sheet.
  ASSERT_TRUE(ledger::msum_main("51", "2010/04", "2010/04", ledger::SubAccountTotals::Complete));
  for (const char* code : {"004", "010", "030", "120", "160", "113"}) {
    db::Reader r = conn().read("SELECT KRRUI, KSRUI FROM T_TUKIKAN WHERE CID = '51' AND KANKOCODE = ? AND DATEYM = '2010/00'",
                               {QString(code)});
    ASSERT_TRUE(r.next()) << code;
    const Money bal = QString(chartRow(code).side) == "0" ? r.money(0) - r.money(1) : r.money(1) - r.money(0);
    if (QString(code) != "113") EXPECT_EQ(bal, closing(code)) << code;
    else EXPECT_EQ(bal, closing("004") + closing("010") + closing("030") + closing("050")) << code;
  }
}

TEST_F(YearEnd, LinesAfterAnEndDateInsideTheEndMonthAreFound) {
  EXPECT_TRUE(DaysAfterYearEnd(quilbo::Run().CurrentCID, kClosed).isEmpty());
  const FiscalYear midMonth{"2009/04/01", "2010/03/20"};
  AddLine({"2010/03/25", "004", "", "201", "", M("1")});
  AddLine({"2010/03/21", "004", "", "201", "", M("1")});
  AddLine({"2010/03/20", "004", "", "201", "", M("1")});
  // A scheduled pattern's line without an amount counts in neither year.
  AddLine({"2010/03/23", "004", "", "201", "", M("0")});
  EXPECT_EQ(DaysAfterYearEnd(quilbo::Run().CurrentCID, midMonth), QStringList({"2010/03/21", "2010/03/25"}));
}

TEST_F(YearEnd, NextYearDates) {
  const struct {
    const char* end;
    const char* start;
    const char* nextEnd;
  } cases[] = {{"2011/02/28", "2011/03/01", "2012/02/28"},
               {"2012/02/29", "2012/03/01", "2013/02/28"},
               {"2010/12/31", "2011/01/01", "2011/12/31"},
               {"2010/03/20", "2010/03/21", "2011/03/20"}};
  for (const auto& c : cases) {
    EXPECT_EQ(NextStartDate(c.end), c.start);
    EXPECT_EQ(NextEndDate(c.end), c.nextEnd);
  }
  EXPECT_EQ(NextStartDate("2010/13/01"), "");
}

// A failure at any step leaves every table as it was.
TEST_F(YearEnd, AFailureAtAnyStepOfTheYearEndChangesNothing) {
  const struct {
    const char* when;
    const char* table;
  } steps[] = {{"BEFORE INSERT", "BT_SIWAKE"},     {"BEFORE INSERT", "P_KESANSYO"},
               {"BEFORE UPDATE", "T_KISYUZAN"},    {"BEFORE UPDATE", "T_HOJOKAMOKU"},
               {"BEFORE UPDATE", "T_COMP_MAIN"},   {"BEFORE DELETE", "T_DAY_TORAN"},
               {"BEFORE INSERT", "T_DAY_INPUT"},   {"BEFORE INSERT", "T_TUKISIMECHECK"},
               {"BEFORE UPDATE", "T_SI_MEISAI"}};
  const auto before = Dump();
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.when) + " " + s.table);
    Inject(s.when, s.table);
    boxes.clear();
    EXPECT_FALSE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
    conn().exec("DROP TRIGGER injected");
    EXPECT_EQ(Changed(before).join(", ").toStdString(), "");
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().contains("(cmdJikkou_Click)")) << boxes.last().toStdString();
  }
  // The annual statement failing.
  Inject("BEFORE INSERT", "P_KESANSYO_E");
  EXPECT_FALSE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
  conn().exec("DROP TRIGGER injected");
  EXPECT_EQ(Changed(before).join(", ").toStdString(), "");
}

// A failed year-end shows its chain of boxes, each procedure naming itself,
// and never a box without a text: a step that fails after its own box. (A
// file another program holds asks to try again instead; see below.)
TEST_F(YearEnd, AFailedYearEndShowsNoBoxWithoutText) {
  const auto before = Dump();
  const struct {
    const char* what;
    bool locked;
    const char* last;  // in the last box
  } cases[] = {
      {"a step failing after its own box", false, "(cmdJikkou_Click)"},
  };
  const QRegularExpression empty(QStringLiteral("^-?\\d+\\n\\("));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<quilbo::testing::OtherProgram> other;
    if (c.locked) {
      other = std::make_unique<quilbo::testing::OtherProgram>(conn().databasePath());
      ASSERT_TRUE(other->held());
    }
    if (!c.locked) Inject("BEFORE INSERT", "P_KESANSYO_E");
    boxes.clear();
    EXPECT_FALSE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
    other.reset();
    if (!c.locked) conn().exec("DROP TRIGGER injected");
    ASSERT_GE(boxes.size(), 2) << boxes.join("|").toStdString();
    for (const QString& box : boxes) EXPECT_FALSE(empty.match(box).hasMatch()) << box.toStdString();
    EXPECT_TRUE(boxes.last().contains(QString::fromUtf8(c.last))) << boxes.last().toStdString();
    EXPECT_TRUE(boxes.last().endsWith("(cmdJikkou_Click)")) << boxes.last().toStdString();
    EXPECT_EQ(Changed(before).join(", ").toStdString(), "");
  }
}

TEST_F(YearEnd, ThePreviousYearIsCorrectedAndTheCurrentYearFollows) {
  ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, M("3"))));
  const Money cash = opening("004");
  const Money profit = opening("171");
  EXPECT_FALSE(ledger::PreviousYearSwitchedIn("51"));
  const auto current = SetRowsOf("T_SI_MEISAI", "1");

  ASSERT_TRUE(SwitchIn()) << boxes.join(" | ").toStdString();
  EXPECT_TRUE(ledger::PreviousYearSwitchedIn("51"));
  EXPECT_EQ(column("SELECT KISYU FROM WK_COMPANY"), QStringList({"2009/04/01"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE SIDAY < '2010/04/01'"), 8);
  EXPECT_EQ(column("SELECT DISTINCT SYORIFLG FROM T_TUKISIME WHERE CID = '51'"), QStringList({"0"}));

  // A day of the old year corrected: one more receipt.
  AddLine({"2009/07/01", "004", "", "201", "", M("1000")});
  ASSERT_TRUE(ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, "Kanjo", "0", "2009/07", "2009/07"));
  ASSERT_TRUE(ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, "Hojo", "0", "2009/07", "2009/07"));

  ASSERT_TRUE(
      Shown(ReturnToCurrentYearNow(quilbo::Run().CurrentCID, CurrentYearCopy(), "2009/04", "2010/03", "2010/03/31")))
      << boxes.join(" | ").toStdString();
  EXPECT_FALSE(ledger::PreviousYearSwitchedIn("51"));
  EXPECT_EQ(column("SELECT KISYU FROM WK_COMPANY"), QStringList({"2010/04/01"}));
  EXPECT_EQ(SetRowsOf("T_SI_MEISAI", "1"), current);
  EXPECT_EQ(count("SELECT COUNT(*) FROM BT_SI_MEISAI WHERE CID = '51' AND SIDAY = '2009/07/01'"), 1);
  EXPECT_EQ(opening("004"), cash + M("1000"));
  EXPECT_EQ(opening("171"), profit + M("1000"));
  // The current year's rate stays as it was.
  EXPECT_EQ(column("SELECT DISTINCT RATE FROM T_KISYUZAN WHERE CID = '51'"), QStringList({"30000"}));
}

TEST_F(YearEnd, AFailureInTheSwitchOrTheReturnChangesNothing) {
  ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
  const auto current = Dump();
  for (const char* table : {"T_SI_MEISAI", "WK_COMPANY", "T_TUKISIME"}) {
    SCOPED_TRACE(table);
    Inject("BEFORE INSERT", table);
    EXPECT_FALSE(SwitchIn());
    conn().exec("DROP TRIGGER injected");
    EXPECT_EQ(Changed(current).join(", ").toStdString(), "");
  }
  ASSERT_TRUE(SwitchIn());
  const auto loaded = Dump();
  for (const char* table : {"BT_SI_MEISAI", "T_SIWAKE", "T_KISYUZAN", "T_TUKISIME"}) {
    SCOPED_TRACE(table);
    Inject(QString(table) == "T_KISYUZAN" ? "BEFORE UPDATE" : "BEFORE INSERT", table);
    const QString label = quilbo::Run().PeriodLabel;
    EXPECT_FALSE(
        Shown(ReturnToCurrentYearNow(quilbo::Run().CurrentCID, CurrentYearCopy(), "2009/04", "2010/03", "2010/03/31")));
    conn().exec("DROP TRIGGER injected");
    EXPECT_EQ(Changed(loaded).join(", ").toStdString(), "");
    EXPECT_EQ(quilbo::Run().PeriodLabel, label);
  }
  // A missing file of the current year fails the return too.
  QFile::remove(CurrentYearCopy() + "T_005.txt");
  EXPECT_FALSE(
      Shown(ReturnToCurrentYearNow(quilbo::Run().CurrentCID, CurrentYearCopy(), "2009/04", "2010/03", "2010/03/31")));
  EXPECT_EQ(Changed(loaded).join(", ").toStdString(), "");
}

namespace {

// What may be wrong with the database file itself while the books change.
enum class Trouble { ReadOnly, DiskFull, Held };

// The trouble made for as long as the object lives: a file made read-only
// after start-up (SQLite then refuses every write of the connection), a
// disk that holds no more pages than the file has now, another program
// holding the write lock.
class FileTrouble {
 public:
  FileTrouble(db::Connection& c, Trouble t) : c_(c), t_(t) {
    const QByteArray path = QFile::encodeName(c.databasePath());
    switch (t) {
      case Trouble::ReadOnly:
        ::chmod(path.constData(), 0444);
        c.exec("PRAGMA query_only = ON");
        break;
      case Trouble::DiskFull:
        c.exec("VACUUM");
        c.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(c.scalar("PRAGMA page_count").toLongLong()));
        break;
      case Trouble::Held:
        holder_ = std::make_unique<quilbo::testing::OtherProgram>(c.databasePath());
        EXPECT_TRUE(holder_->held());
        break;
    }
  }
  ~FileTrouble() {
    switch (t_) {
      case Trouble::ReadOnly:
        c_.exec("PRAGMA query_only = OFF");
        ::chmod(QFile::encodeName(c_.databasePath()).constData(), 0644);
        break;
      case Trouble::DiskFull:
        c_.exec("PRAGMA max_page_count = 2147483646");
        break;
      case Trouble::Held:
        break;
    }
  }
  // What the user is told: the file named with what to do, or (held) the
  // question to try again.
  QString expected(const QString& procedure) const {
    const QString path = c_.databasePath();
    if (t_ == Trouble::ReadOnly) return db::StandardErrorText(-1, db::DatabaseReadOnlyMessage(path), procedure);
    if (t_ == Trouble::DiskFull) return db::StandardErrorText(-1, db::DatabaseDiskFullMessage(path), procedure);
    return {};
  }

 private:
  db::Connection& c_;
  Trouble t_;
  std::unique_ptr<quilbo::testing::OtherProgram> holder_;
};

const char* NameOf(Trouble t) {
  return t == Trouble::ReadOnly ? "read-only" : t == Trouble::DiskFull ? "disk full" : "held by another program";
}

}  // namespace

// A file that cannot be written, a full disk or a file another program
// holds: the year-end, the switch to the previous year and the return each
// leave the books as they were and say so in words the user can act on (or
// report the file in use, for the screen to ask to try again), never the
// driver's raw text.
TEST_F(YearEnd, AFileInTroubleIsNamedAndTheBooksStay) {
  const QString yearEnd = "cmdJikkou_Click", toPrevious = "cmdPerYear_Click", back = "reset_now_year_data";
  const struct {
    const QString& procedure;
    std::vector<Trouble> troubles;
  } operations[] = {
      {yearEnd, {Trouble::ReadOnly, Trouble::DiskFull, Trouble::Held}},
      {toPrevious, {Trouble::ReadOnly, Trouble::Held}},
      {back, {Trouble::ReadOnly, Trouble::Held}},
  };
  // Descriptions long enough that the archive of the year needs new pages.
  conn().exec("UPDATE T_SI_MEISAI SET TEKIYO = ? WHERE CID = '51' AND SIDAY <= ?", {QString(20000, u'x'), kClosed.endDate});
  for (const auto& op : operations) {
    SCOPED_TRACE(op.procedure.toStdString());
    if (op.procedure == toPrevious) {
      ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
      BackupRequest r;
      r.folder = BackupFolder::Temp;
      r.appFolder = quilbo::Run().AppFolder;
      r.setName = kSetName;
      r.rows = BackupRows::CurrentYear;
      r.showNotice = false;
      ASSERT_TRUE(Shown(DataBackUp(quilbo::Run().CurrentCID, r)));
    }
    if (op.procedure == back) {
      ASSERT_TRUE(Shown(SwitchToPreviousYearWithoutCopy(quilbo::Run().CurrentCID)));
    }
    const auto before = Dump();
    for (const Trouble t : op.troubles) {
      SCOPED_TRACE(NameOf(t));
      boxes.clear();
      Result r;
      {
        FileTrouble trouble(conn(), t);
        if (op.procedure == yearEnd)
          r = CarryForward(quilbo::Run().CurrentCID, kClosed, Money());
        else if (op.procedure == toPrevious)
          r = SwitchToPreviousYearWithoutCopy(quilbo::Run().CurrentCID);
        else
          r = ReturnToCurrentYearNow(quilbo::Run().CurrentCID, CurrentYearCopy(), "2009/04", "2010/03", "2010/03/31");
        EXPECT_FALSE(Shown(r));
        if (t == Trouble::Held) {
          // The state the screen asks to try again on (its screen names the
          // held file): no box of its own.
          EXPECT_TRUE(r.isDatabaseInUse());
          EXPECT_EQ(boxes, QStringList());
        } else {
          EXPECT_EQ(boxes, QStringList{trouble.expected(op.procedure)});
        }
      }
      EXPECT_FALSE(conn().inTransaction());
      EXPECT_EQ(Changed(before).join(", ").toStdString(), "");
    }
  }
}

// What is loaded back is what was checked: a file of the current year's
// copy changed after the checks fails the return, and nothing changes.
TEST_F(YearEnd, TheReturnLoadsOnlyWhatItChecked) {
  ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
  ASSERT_TRUE(SwitchIn());
  const auto loaded = Dump();
  const QString changedFile = CurrentYearCopy() + "T_004.txt";
  QFile f(changedFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  f.close();
  // One line of the journal gone: still a file of sound records.
  bytes = bytes.left(bytes.lastIndexOf('\n', bytes.size() - 2) + 1);
  SetBeforeLoadHook([&](const QString&) {
    QFile w(changedFile);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
    w.write(bytes);
  });
  boxes.clear();
  const Result r =
      ReturnToCurrentYearNow(quilbo::Run().CurrentCID, CurrentYearCopy(), "2009/04", "2010/03", "2010/03/31");
  SetBeforeLoadHook({});
  EXPECT_FALSE(Shown(r));
  EXPECT_TRUE(boxes.join("|").contains(QStringLiteral("在检查之后被改动"))) << boxes.join("|").toStdString();
  EXPECT_EQ(Changed(loaded).join(", ").toStdString(), "");
  EXPECT_TRUE(ledger::PreviousYearSwitchedIn("51"));
}

TEST_F(YearEnd, InitialisationClearsTheYearOrNothing) {
  const auto before = Dump();
  Inject("BEFORE INSERT", "T_TUKISIMECHECK");
  EXPECT_FALSE(Shown(InitialiseYearDataNow(quilbo::Run().CurrentCID, kClosed)));
  conn().exec("DROP TRIGGER injected");
  EXPECT_EQ(Changed(before).join(", ").toStdString(), "");
  EXPECT_TRUE(boxes.last().contains("(cmdSyokika_ClickErr)"));

  ASSERT_TRUE(Shown(InitialiseYearDataNow(quilbo::Run().CurrentCID, kClosed)));
  for (const char* t : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN", "T_TUKIKAN", "T_TUKIHOJO"})
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CID = '51'").arg(t)), 0) << t;
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_KANJO WHERE KISYUZAN <> 0") +
                count("SELECT COUNT(*) FROM T_KISYUZAN WHERE KISYUZAN <> 0 OR RATE <> 0") +
                count("SELECT COUNT(*) FROM T_HOJOKAMOKU WHERE KISYUZAN <> 0"),
            0);
  EXPECT_EQ(column("SELECT KISYU FROM T_COMP_MAIN WHERE CID = '51'"), QStringList({"2009/04/01"}));
  EXPECT_GT(count("SELECT COUNT(*) FROM T_DAY_INPUT WHERE CID = '51'"), 0);
}

// Two backups of the set now: all 23 files into whole, the current year's
// eleven into current.
static bool BackUpWholeAndCurrentYear(const QString& whole, const QString& current) {
  for (const QString& f : {whole, current})
    if (!QDir().mkpath(f) || !quilbo::testing::BackUpTo(f)) return false;
  for (const QString& name : quilbo::testing::FileNames(12, 23)) QFile::remove(current + name);
  return true;
}

// A restore of a backup made before a year-end undoes that year-end: the
// vector the year-end stored for the year it closed goes too, the restored
// year's previous-year column stays the one of the year before it, and a
// repeated year-end archives that one and stores its own year's. Both kinds
// of backup folder: the whole backup and the current year alone.
TEST_F(YearEnd, ARestoreUndoingAYearEndKeepsTheRightPreviousYearsVector) {
  // The set has closed the year before: its archive holds that year, without
  // lines (its vector is zeros); the year the fixture closes has sales.
  const QStringList books = schema::Require(u"T_COMP_MAIN").columnNames();
  conn().exec(QStringLiteral("INSERT INTO BT_COMP_MAIN (%1) SELECT %1 FROM T_COMP_MAIN WHERE CID = '51'").arg(books.join(',')));
  conn().exec("UPDATE BT_COMP_MAIN SET KISYU = '2008/04/01', KIMATU = '2009/03/31' WHERE CID = '51'");
  const QStringList chart = schema::Require(u"T_KANJO").columnNames();
  conn().exec(QStringLiteral("INSERT INTO BT_KANJO (CID, %1) SELECT '51', %1 FROM T_KANJO").arg(chart.join(',')));
  ASSERT_TRUE(ledger::msum_main("51", kStart, kEnd));
  // The first amount of the closed year's vector that is not zero tells its
  // vector from the archived year's.
  const books::AmountVector closed = books::ProfitVector("51", kEnd);
  qsizetype k = 0;
  while (k < closed.size() && closed.at(k).isZero()) ++k;
  ASSERT_LT(k, closed.size());
  const QString sales = QString::number(closed.at(k).raw());  // as stored
  const QString kin = QStringLiteral("KIN%1").arg(k + 1);
  QTemporaryDir dir;
  const QString whole = dir.filePath("whole") + "/", current = dir.filePath("current") + "/";
  ASSERT_TRUE(BackUpWholeAndCurrentYear(whole, current));
  auto stored = [&](const char* table) {
    return column(QStringLiteral("SELECT %1 || '|' || DATEYMD FROM %2 WHERE CID = '51' ORDER BY 1").arg(kin, table));
  };
  auto previousColumn = [&] {
    EXPECT_EQ(Annual(books::AnnualKind::ProfitStatement), books::AnnualBuild::Built);
    return column(QStringLiteral("SELECT %1 FROM P_KESANSYO_S").arg(kin));
  };
  const struct {
    const QString& folder;
    int files;
  } cases[] = {{whole, 23}, {current, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
    ASSERT_EQ(stored("P_KESANSYO"), QStringList({sales + "|2010/03/31"}));

    maintenance::BooksRecordState state;
    ASSERT_TRUE(Shown(RestoreSet(quilbo::Run().CurrentCID, c.folder, c.files, state)))
        << boxes.join(" | ").toStdString();
    EXPECT_EQ(column("SELECT KISYU FROM WK_COMPANY"), QStringList({"2009/04/01"}));
    EXPECT_EQ(stored("P_KESANSYO"), QStringList({"0|2009/03/31"}));
    EXPECT_EQ(previousColumn(), QStringList({"0"}));

    ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
    EXPECT_EQ(stored("BT_KESANSYO"), QStringList({"0|2009/03/31"}));
    EXPECT_EQ(stored("P_KESANSYO"), QStringList({sales + "|2010/03/31"}));
    EXPECT_EQ(previousColumn(), QStringList({sales}));

    // Back to the year before the year-end for the next case.
    ASSERT_TRUE(Shown(RestoreSet(quilbo::Run().CurrentCID, whole, 23, state)));
    EXPECT_EQ(stored("P_KESANSYO"), QStringList({"0|2009/03/31"}));
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// The archived year's vector cannot be computed during a restore (here the
// statement fails): the restore is rolled back whole.
TEST_F(YearEnd, ARestoreWhoseArchivedYearsVectorFailsChangesNothing) {
  const QStringList books = schema::Require(u"T_COMP_MAIN").columnNames();
  conn().exec(QStringLiteral("INSERT INTO BT_COMP_MAIN (%1) SELECT %1 FROM T_COMP_MAIN WHERE CID = '51'").arg(books.join(',')));
  conn().exec("UPDATE BT_COMP_MAIN SET KISYU = '2008/04/01', KIMATU = '2009/03/31' WHERE CID = '51'");
  QTemporaryDir dir;
  const QString whole = dir.filePath("whole") + "/", current = dir.filePath("current") + "/";
  ASSERT_TRUE(BackUpWholeAndCurrentYear(whole, current));
  conn().exec("DELETE FROM T_SI_MEISAI WHERE CID = '51' AND SIDAY > '2010/03/31'");
  const auto before = Dump();
  Inject("BEFORE INSERT", "P_KESANSYO_E");
  for (const auto& [folder, files] : {std::pair{whole, 23}, std::pair{current, 11}}) {
    SCOPED_TRACE(files);
    maintenance::BooksRecordState state;
    EXPECT_FALSE(Shown(RestoreSet(quilbo::Run().CurrentCID, folder, files, state)));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(Changed(before), QStringList());
  }
}

// A current-year folder made before a year-end would come back beside the
// archive of its own year, which the start-up takes for the previous year
// switched in: the check refuses it; the whole folder is still accepted.
TEST_F(YearEnd, ACurrentYearFolderOlderThanTheArchiveIsRefused) {
  // The fixture's April days lie before the input end day, as the day sheet makes them.
  conn().exec("UPDATE T_COMP_MAIN SET SIINLDAY = '2010/04/30' WHERE CID = '51'");
  QTemporaryDir dir;
  const QString whole = dir.filePath("whole") + "/", current = dir.filePath("current") + "/";
  ASSERT_TRUE(BackUpWholeAndCurrentYear(whole, current));
  EXPECT_NO_THROW(CheckBackupFolder(quilbo::Run().CurrentCID, current, 11));  // no year-end yet

  ASSERT_TRUE(Shown(CarryForward(quilbo::Run().CurrentCID, kClosed, Money())));
  try {
    CheckBackupFolder(quilbo::Run().CurrentCID, current, 11);
    ADD_FAILURE() << "a current-year folder of the archived year was accepted";
  } catch (const RecordFileError& e) {
    EXPECT_TRUE(e.reason().contains(QStringLiteral("23个文件"))) << e.message().toStdString();
  }
  EXPECT_NO_THROW(CheckBackupFolder(quilbo::Run().CurrentCID, whole, 23));
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

namespace {

struct MoveCase {
  const char* name;
  bool nextYearLines;  // lines after the year-end stay in the working tables
  bool otherSet;       // the file holds a second set, with an archive of its own
};

class YearEndMoves : public YearEnd, public ::testing::WithParamInterface<MoveCase> {
 protected:
  // The tables with a set id, but the work tables, which hold the current
  // set only.
  static bool OfSets(const schema::Table& t) { return t.columnNames().contains("CID") && !t.name.startsWith("WK_"); }
  // Every row of the set in those tables.
  QMap<QString, QStringList> RowsOfSet(const QString& cid) {
    QMap<QString, QStringList> out;
    for (const schema::Table& t : schema::Tables()) {
      if (!OfSets(t)) continue;
      out.insert(t.name, column(QStringLiteral("SELECT %1 FROM \"%2\" WHERE CID = '%3' ORDER BY 1")
                                    .arg(t.columnNames().join(" || '|' || "), t.name, cid)));
    }
    return out;
  }
  // Set 52: a copy of set 51's rows in every table, and its working rows
  // again in the archive twins.
  void AddOtherSet() {
    for (const schema::Table& t : schema::Tables()) {
      if (!OfSets(t)) continue;
      QStringList cols = t.columnNames();
      QStringList values = cols;
      values.replaceInStrings(QRegularExpression("^CID$"), "'52'");
      const QString from = t.name.startsWith("BT_") && schema::Find(QString("T_") + t.name.mid(3)) &&
                                   schema::Require(QString("T_") + t.name.mid(3)).columnNames() == cols
                               ? QString("T_") + t.name.mid(3)
                               : t.name;
      conn().exec(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%4\" WHERE CID = '51'")
                      .arg(t.name, cols.join(", "), values.join(", "), from));
    }
  }
};

}  // namespace

// The year's rows are moved to the archive either whole-table (the set alone
// in its tables, nothing after the year-end) or row by row: either way the
// closed year is archived whole, the next year's lines stay, and another
// set's rows in the same file, working and archived, are untouched.
TEST_P(YearEndMoves, TheClosedYearMovesWholeAndNothingElseIsTouched) {
  const MoveCase& c = GetParam();
  if (!c.nextYearLines) {
    conn().exec("DELETE FROM T_SI_MEISAI WHERE SIDAY > '2010/03/31'");
    conn().exec("DELETE FROM T_SIWAKE WHERE DENDAY > '2010/03/31'");
    conn().exec("DELETE FROM T_DAY_TORAN WHERE DATEYM > '2010/03'");
  }
  if (c.otherSet) AddOtherSet();
  const QMap<QString, QStringList> other = RowsOfSet("52");
  const QStringList lines = SetRowsOf("T_SI_MEISAI", "1"), vouchers = SetRowsOf("T_SIWAKE", "1"),
                    days = SetRowsOf("T_DAY_TORAN", "1");
  ASSERT_TRUE(CarryForward(quilbo::Run().CurrentCID, kClosed, Money()));
  EXPECT_EQ(RowsOfSet("52"), other);
  const int after = c.nextYearLines ? 2 : 0;
  EXPECT_EQ(SetRowsOf("BT_SI_MEISAI", "1"), lines);
  EXPECT_EQ(SetRowsOf("BT_SIWAKE", "1"), vouchers);
  EXPECT_EQ(SetRowsOf("BT_DAY_TORAN", "1"), days);
  EXPECT_EQ(column("SELECT SIDAY FROM T_SI_MEISAI WHERE CID = '51' ORDER BY 1"),
            QStringList({"2010/04/02", "2010/04/03"}).mid(0, after));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '51' AND DENDAY <= '2010/03/31'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_DAY_TORAN WHERE CID = '51' AND DATEYM <= '2010/03'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TUKIKAN WHERE CID = '51'"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, YearEndMoves,
                         ::testing::Values(MoveCase{"SetAloneNothingAfter", false, false},
                                           MoveCase{"SetAloneLinesAfter", true, false},
                                           MoveCase{"TwoSetsNothingAfter", false, true},
                                           MoveCase{"TwoSetsLinesAfter", true, true}),
                         [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });
