// The working copy of the current books record: one refresh, one reader and
// the "books record changed" signal.
#include "ledger/books_record.h"

#include "ledger/books_change.h"

#include "ledger/ledger_fixture.h"
#include "ledger/schema.h"
#include "platform/core/run_state.h"

#include <optional>

namespace quilbo::ledger {
namespace {

using quilbo::testing::LedgerTest;

// A change of the books that commits nothing of its own: what its end does
// after any commit.
Result CommittedChange(const QString& procedure, std::optional<bool> yearLoaded = std::nullopt) {
  BooksChange change(QStringLiteral("51"), procedure, BooksChangeOptions{yearLoaded});
  change.commit();
  return change.end();
}

class BooksRecordCopyTest : public LedgerTest {
 protected:
  // Every column of a row, as text ("<null>" for NULL), in the schema's order.
  QStringList Row(const QString& table, const QString& where = QString()) {
    const QString columns = schema::Require(u"T_COMP_MAIN").columnNames().join(u", ");
    db::Reader r = conn().read(QStringLiteral("SELECT %1 FROM %2 %3").arg(columns, table, where));
    QStringList out;
    if (!r.next()) return out;
    for (int i = 0; i < schema::Require(u"T_COMP_MAIN").columnCount(); ++i)
      out << (r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
    return out;
  }
};

TEST_F(BooksRecordCopyTest, TheRefreshCopiesTheSetsStoredRowAndNothingElse) {
  conn().exec("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, NENDOSU, GKBN, RATE) "
              "VALUES ('51', '某某商店', '2024/04/01', '2025/03/31', 3, '1', 71000)");
  conn().exec("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU) VALUES ('52', '第二家', '2024/01/01', '2024/12/31')");
  conn().exec("INSERT INTO WK_COMPANY (CID, COMPANY) VALUES ('52', 'stale')");
  int changed = 0;
  QObject receiver;
  QObject::connect(&BooksRecordEvents::instance(), &BooksRecordEvents::changed, &receiver, [&] { ++changed; });

  RefreshBooksRecordCopy(QStringLiteral("51"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM WK_COMPANY"), 1);
  EXPECT_EQ(Row("WK_COMPANY"), Row("T_COMP_MAIN", "WHERE CID = '51'"));
  const BooksRecordCopy copy = ReadBooksRecordCopy();
  EXPECT_TRUE(copy.found);
  EXPECT_EQ(copy.cid, "51");
  EXPECT_EQ(copy.kisyu, "2024/04/01");
  EXPECT_EQ(copy.kimatu, "2025/03/31");
  EXPECT_EQ(copy.nendosu, "3");
  EXPECT_EQ(copy.gkbn, "1");
  // The refresh runs inside a caller's transaction: the screens hear of the
  // change when the caller announces it, once.
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(CommittedChange(QStringLiteral("test")).ok());
  EXPECT_EQ(changed, 1);

  // A set without a stored row (deleted) leaves the copy empty.
  RefreshBooksRecordCopy(QStringLiteral("77"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM WK_COMPANY"), 0);
  EXPECT_FALSE(ReadBooksRecordCopy().found);
  EXPECT_EQ(ReadBooksRecordCopy().kisyu, "");
}

TEST_F(BooksRecordCopyTest, TheRunStateFollowsWhatIsStoredAndAnUnreadYearWhatTheWorkSettled) {
  conn().exec("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, NENDOSU, GKBN) "
              "VALUES ('51', '某某商店', '2024/04/01', '2025/03/31', 3, '1')");
  conn().exec("INSERT INTO BT_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, NENDOSU, GKBN) "
              "VALUES ('51', '某某商店', '2024/04/01', '2025/03/31', 3, '1')");
  RunState& run = quilbo::Run();
  run.CurrentCID = QStringLiteral("51");
  run.PeriodLabel = QStringLiteral("stale");
  run.NowYearLoaded = true;
  RefreshBooksRecordCopy(QStringLiteral("51"));
  int changed = 0;
  QObject receiver;
  QObject::connect(&BooksRecordEvents::instance(), &BooksRecordEvents::changed, &receiver, [&] { ++changed; });

  // The switch is stored: the previous year is switched in.
  StorePreviousYearSwitch(QStringLiteral("51"));
  EXPECT_TRUE(CommittedChange(QStringLiteral("cmdPerYear_Click")).ok());
  EXPECT_EQ(run.PeriodLabel, QStringLiteral("第 3 期"));
  EXPECT_FALSE(run.NowYearLoaded);
  EXPECT_EQ(changed, 1);

  // The switch cannot be read: the loaded year is what the committed work
  // settled, or stays without one; the failure names the caller.
  conn().exec("ALTER TABLE QUILBO_YEAR_SWITCH RENAME TO QUILBO_YEAR_SWITCH_GONE");
  struct Case {
    std::optional<bool> settled;
    bool before;
    bool expected;
  } cases[] = {{true, false, true}, {false, true, false}, {std::nullopt, true, true}, {std::nullopt, false, false}};
  for (const Case& c : cases) {
    run.NowYearLoaded = c.before;
    const Result r = CommittedChange(QStringLiteral("reset_now_year_data"), c.settled);
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.reports().size(), 1u);
    EXPECT_EQ(r.reports()[0].procedure, QStringLiteral("reset_now_year_data"));
    EXPECT_EQ(run.NowYearLoaded, c.expected);
  }
  EXPECT_EQ(changed, 5);
  conn().exec("ALTER TABLE QUILBO_YEAR_SWITCH_GONE RENAME TO QUILBO_YEAR_SWITCH");
}

// The previous year is switched in only while the switch is stored for a
// set that has a books record; two start dates that agree (a restored
// backup written while the previous year was switched in) switch nothing
// in. The captions and the year's buttons follow: a period label of the
// record, or none without one, and the current year loaded.
TEST_F(BooksRecordCopyTest, ThePreviousYearIsSwitchedInOnlyWhileTheSwitchIsStored) {
  struct Case {
    const char* what;
    bool record;    // T_COMP_MAIN holds the set's row (WK_COMPANY its copy)
    bool archive;   // BT_COMP_MAIN holds a row starting on the same day
    bool switched;  // the switch is stored
    bool expected;
  } cases[] = {
      {"the working year is the archived year, no switch stored", true, true, false, false},
      {"the switch stored", true, true, true, true},
      {"the switch stored, the archive of another year", true, false, true, true},
      {"neither a books record nor an archive", false, false, false, false},
      {"no books record, the switch left stored", false, false, true, false},
      {"no books record, an archive, the switch left stored", false, true, true, false},
  };
  RunState& run = quilbo::Run();
  run.CurrentCID = QStringLiteral("51");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* table : {"T_COMP_MAIN", "BT_COMP_MAIN", "QUILBO_YEAR_SWITCH"})
      conn().exec(QStringLiteral("DELETE FROM %1 WHERE CID = '51'").arg(QLatin1String(table)));
    if (c.record)
      conn().exec("INSERT INTO T_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, NENDOSU, GKBN) "
                  "VALUES ('51', '某某商店', '2024/04/01', '2025/03/31', 3, '1')");
    if (c.archive)
      conn().exec("INSERT INTO BT_COMP_MAIN (CID, COMPANY, KISYU, KIMATU, NENDOSU, GKBN) "
                  "VALUES ('51', '某某商店', '2024/04/01', '2025/03/31', 3, '1')");
    if (c.switched) StorePreviousYearSwitch(QStringLiteral("51"));
    RefreshBooksRecordCopy(QStringLiteral("51"));
    run.NowYearLoaded = c.expected;
    run.PeriodLabel = QStringLiteral("stale");

    EXPECT_EQ(PreviousYearSwitchedIn(QStringLiteral("51")), c.expected);
    TakeRunStateFromBooks();
    EXPECT_EQ(run.NowYearLoaded, !c.expected);
    EXPECT_EQ(run.PeriodLabel, c.record ? QStringLiteral("第 3 期") : QString());
  }
  // Taken out, the switch is gone.
  ClearPreviousYearSwitch(QStringLiteral("51"));
  EXPECT_FALSE(PreviousYearSwitchedIn(QStringLiteral("51")));
}

// A database file made before the switch was stored: at the start the table
// is made and every set whose working year is its archived year, as the
// switch left it then, stays switched in; once made, the table is the only
// word on it.
TEST_F(BooksRecordCopyTest, AFileWithoutTheSwitchesTableTakesThemFromTheBooksOnce) {
  conn().exec("DROP TABLE QUILBO_YEAR_SWITCH");
  for (const char* cid : {"51", "52", "53"})
    conn().exec("INSERT INTO T_COMP_MAIN (CID, KISYU, KIMATU) VALUES (?, '2024/04/01', '2025/03/31')",
                {QString::fromLatin1(cid)});
  conn().exec("INSERT INTO BT_COMP_MAIN (CID, KISYU, KIMATU) VALUES "
              "('51', '2024/04/01', '2025/03/31'), ('52', '2023/04/01', '2024/03/31')");

  PrepareYearSwitchTable();
  EXPECT_EQ(column("SELECT CID FROM QUILBO_YEAR_SWITCH ORDER BY CID"), QStringList({"51"}));
  EXPECT_TRUE(PreviousYearSwitchedIn(QStringLiteral("51")));
  EXPECT_FALSE(PreviousYearSwitchedIn(QStringLiteral("52")));

  ClearPreviousYearSwitch(QStringLiteral("51"));
  PrepareYearSwitchTable();
  EXPECT_FALSE(PreviousYearSwitchedIn(QStringLiteral("51")));
}

}  // namespace
}  // namespace quilbo::ledger
