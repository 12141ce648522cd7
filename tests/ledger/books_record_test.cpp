// The working copy of the current books record: one refresh, one reader and
// the "books record changed" signal.
#include "ledger/books_record.h"

#include "ledger/ledger_fixture.h"
#include "ledger/schema.h"
#include "platform/core/run_state.h"

#include <optional>

namespace quilbo::ledger {
namespace {

using quilbo::testing::LedgerTest;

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
  EXPECT_TRUE(BooksRecordCommitted(QStringLiteral("test")).ok());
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

  // The archive holds the working year: the previous year is switched in.
  EXPECT_TRUE(BooksRecordCommitted(QStringLiteral("cmdPerYear_Click")).ok());
  EXPECT_EQ(run.PeriodLabel, QStringLiteral("第 3 期"));
  EXPECT_FALSE(run.NowYearLoaded);
  EXPECT_EQ(changed, 1);

  // The archive cannot be read: the loaded year is what the committed work
  // settled, or stays without one; the failure names the caller.
  conn().exec("ALTER TABLE BT_COMP_MAIN RENAME TO BT_COMP_MAIN_GONE");
  struct Case {
    std::optional<bool> settled;
    bool before;
    bool expected;
  } cases[] = {{true, false, true}, {false, true, false}, {std::nullopt, true, true}, {std::nullopt, false, false}};
  for (const Case& c : cases) {
    run.NowYearLoaded = c.before;
    const Result r = BooksRecordCommitted(QStringLiteral("reset_now_year_data"), c.settled);
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.reports().size(), 1u);
    EXPECT_EQ(r.reports()[0].procedure, QStringLiteral("reset_now_year_data"));
    EXPECT_EQ(run.NowYearLoaded, c.expected);
  }
  EXPECT_EQ(changed, 5);
  conn().exec("ALTER TABLE BT_COMP_MAIN_GONE RENAME TO BT_COMP_MAIN");
}

}  // namespace
}  // namespace quilbo::ledger
