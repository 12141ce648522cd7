// The edit-copy lists' operations without a screen: the set's rows copied
// into the work table, changed there, and stored back over the set's rows
// alone; a failing step rolls its transaction back and names the screen's
// procedure.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/result_texts.h"
#include "master/edit_lists.h"
#include "master_logic_fixture.h"

using namespace quilbo;
using namespace quilbo::master;
using quilbo::testing::ResultTexts;

namespace {

// Adds, for set "02", two pattern rows and two description rows. Set "03" gets one row of each,
// which the store-back must leave alone. WK_SI_PATTERN also gets one leftover "03" row.
class EditLists : public mastertest::MasterDatabaseTest {
 protected:
  void SetUp() override {
    MasterDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    for (const auto& [cid, kr, ks, name] : {std::tuple{"02", "101", "102", "存现"}, {"02", "101", "201", "借款"},
                                            {"03", "101", "102", "别的账套"}})
      Exec("INSERT INTO T_SI_PATTERN (CID, KRCODE, KSCODE, SINAME, TENAME, SETID, SETPT) VALUES (?, ?, ?, ?, '摘要', '1', '')",
           {cid, kr, ks, name});
    // The leftover row is gone after the first copy-in, which shows that copying in replaces the
    // work table and does not append to it.
    Exec("INSERT INTO WK_SI_PATTERN (CID, KRCODE, KSCODE, SINAME, TENAME, SETID, SETPT) "
         "VALUES ('03', '9', '9', '上次的', '', '1', '')");
    // 003 is inserted before 001, so a read ordered by number differs from one ordered by storage.
    for (const auto& [cid, no, text] : {std::tuple{"02", "003", "早餐"}, {"02", "001", "午餐"}, {"03", "001", "别的"}})
      Exec("INSERT INTO T_TEKIYO (CID, TEKINO, TENAME) VALUES (?, ?, ?)", {cid, no, text});
  }

  // One "CID/KRCODE/KSCODE/SINAME/TENAME" string per row, sorted by set and codes, so comparisons
  // do not depend on the order of storage.
  QStringList Patterns(const char* table) {
    return Column(QStringLiteral("SELECT CID || '/' || KRCODE || '/' || KSCODE || '/' || SINAME || '/' || TENAME "
                                 "FROM %1 ORDER BY CID, KRCODE, KSCODE")
                      .arg(table));
  }
  // In the order the rows were stored.
  QStringList Descriptions(const char* table) {
    // Ordered by rowid, so rows deleted and inserted again come after rows that were left in
    // place.
    return Column(QStringLiteral("SELECT CID || '/' || TEKINO || '/' || TENAME FROM %1 ORDER BY rowid").arg(table));
  }
  // Everything the operations may touch.
  QStringList AllRows() {
    // The before-and-after snapshot the failure test compares to show that a rolled-back step
    // changed nothing.
    return Patterns("T_SI_PATTERN") + Patterns("WK_SI_PATTERN") + Descriptions("T_TEKIYO") +
           Descriptions("WK_TEKIYO");
  }
};

// The result is the lowest positive number missing from the list, in three digits, whatever the
// list's order. {3,1,2} gives 004, and 0 does not take the place of 1, so {0,2} gives 001.
TEST(SmallestFreeNumber, ReusesTheSmallestGap) {
  EXPECT_EQ(SmallestFreeNumber({}), "001");
  EXPECT_EQ(SmallestFreeNumber({1, 3}), "002");
  EXPECT_EQ(SmallestFreeNumber({3, 1, 2}), "004");
  EXPECT_EQ(SmallestFreeNumber({0, 2}), "001");
}

// Register takes the codes in KRCODE, KSCODE order, so "201", "101" becomes 02/201/101.
TEST_F(EditLists, TheSetsRowsAreEditedOnTheWorkCopyAndStoredBackAlone) {
  ASSERT_TRUE(CopyListIntoWorkTable(kCid, kPatternTables, "msFormInit"));
  EXPECT_EQ(Patterns("WK_SI_PATTERN"), QStringList({"02/101/102/存现/摘要", "02/101/201/借款/摘要"}));
  EXPECT_TRUE(RegisterWorkPattern(kCid, "201", "101", {"还款", "归还借款"}, "cmdTouroku_Click"));
  EXPECT_TRUE(ModifyWorkPattern(kCid, "101", "201", {"短期借款", "借入"}, "cmdTouroku_Click"));
  EXPECT_TRUE(DeleteWorkPattern(kCid, "101", "102", "cmdTouroku_Click"));
  std::optional<PatternText> pattern;
  // Reading an existing key fills the optional. Reading the deleted key at the next call still
  // succeeds but leaves it empty.
  ASSERT_TRUE(ReadWorkPattern(kCid, "101", "201", pattern, "msShowSub"));
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->siname, "短期借款");
  ASSERT_TRUE(ReadWorkPattern(kCid, "101", "102", pattern, "msShowSub"));
  EXPECT_FALSE(pattern);
  // The stored rows change only when the screen leaves.
  EXPECT_EQ(Patterns("T_SI_PATTERN").size(), 3);
  ASSERT_TRUE(StoreWorkTable(kCid, kPatternTables, "msUnForm"));
  // 101/102 was deleted, 101/201 was modified and 201/101 was added, while set "03"'s row stays as
  // it was.
  EXPECT_EQ(Patterns("T_SI_PATTERN"),
            QStringList({"02/101/201/短期借款/借入", "02/201/101/还款/归还借款", "03/101/102/别的账套/摘要"}));

  ASSERT_TRUE(CopyListIntoWorkTable(kCid, kDescriptionTables, "msFormInit"));
  std::vector<Description> descriptions;
  ASSERT_TRUE(ReadWorkDescriptions(kCid, descriptions, "msFormInit"));
  ASSERT_EQ(descriptions.size(), 2u);
  // 午餐 (001) comes first although it was inserted after 003, so the read is in number order.
  EXPECT_EQ(descriptions[0].tename, "午餐");
  EXPECT_TRUE(RegisterWorkDescription(kCid, {"002", "晚餐"}, "cmdTouroku_Click"));
  EXPECT_TRUE(ModifyWorkDescription(kCid, {"003", "早饭"}, "cmdTouroku_Click"));
  EXPECT_TRUE(DeleteWorkDescription(kCid, "001", "cmdTouroku_Click"));
  ASSERT_TRUE(StoreWorkTable(kCid, kDescriptionTables, "msLeaveForm"));
  // Stored back in number order, the other set's row kept.
  EXPECT_EQ(Descriptions("T_TEKIYO"), QStringList({"03/001/别的", "02/002/晚餐", "02/003/早饭"}));
}

// CurrentCID is "03" but every call is given "02", so only "02" rows are copied in and replaced;
// the stored result keeps both sets.
TEST_F(EditLists, TheListsAreTheSetsTheyAreGivenWhateverSetTheRunShows) {
  quilbo::Run().CurrentCID = "03";
  ASSERT_TRUE(CopyListIntoWorkTable(kCid, kPatternTables, "msFormInit"));
  EXPECT_EQ(Patterns("WK_SI_PATTERN"), QStringList({"02/101/102/存现/摘要", "02/101/201/借款/摘要"}));
  EXPECT_TRUE(RegisterWorkPattern(kCid, "201", "101", {"还款", "归还借款"}, "cmdTouroku_Click"));
  ASSERT_TRUE(StoreWorkTable(kCid, kPatternTables, "msUnForm"));
  EXPECT_EQ(Patterns("T_SI_PATTERN"), QStringList({"02/101/102/存现/摘要", "02/101/201/借款/摘要",
                                                   "02/201/101/还款/归还借款", "03/101/102/别的账套/摘要"}));
  ASSERT_TRUE(CopyListIntoWorkTable(kCid, kDescriptionTables, "msFormInit"));
  std::vector<Description> descriptions;
  ASSERT_TRUE(ReadWorkDescriptions(kCid, descriptions, "msFormInit"));
  EXPECT_EQ(descriptions.size(), 2u);
}

// One operation run while a trigger makes the given statement on the given table abort. The
// procedure is the name the single result text must end with, in parentheses.
struct FailureCase {
  const char* name;
  const char* table;      // broken for the statement
  const char* statement;  // INSERT, UPDATE or DELETE
  std::function<Result()> run;
  const char* procedure;  // the box names it
};

// A pattern is registered first, so the work copy differs from T_SI_PATTERN and a store-back would
// have rows to write. The "register" case expects WriteSiPatternTable, not the procedure passed
// in, while "modify" and "delete" expect the name they were given.
TEST_F(EditLists, AFailureRollsBackItsTransactionAndNamesTheProcedure) {
  ASSERT_TRUE(CopyListIntoWorkTable(kCid, kPatternTables, "msFormInit"));
  ASSERT_TRUE(CopyListIntoWorkTable(kCid, kDescriptionTables, "msFormInit"));
  ASSERT_TRUE(RegisterWorkPattern(kCid, "201", "101", {"还款", "归还借款"}, "cmdTouroku_Click"));
  const FailureCase cases[] = {
      {"copy in", "WK_SI_PATTERN", "INSERT", [] { return CopyListIntoWorkTable(kCid, kPatternTables, "msFormInit"); },
       "msFormInit"},
      {"store back", "T_SI_PATTERN", "INSERT", [] { return StoreWorkTable(kCid, kPatternTables, "msUnForm"); },
       "msUnForm"},
      {"store back in order", "T_TEKIYO", "INSERT",
       [] { return StoreWorkTable(kCid, kDescriptionTables, "msLeaveForm"); }, "msLeaveForm"},
      {"register", "WK_SI_PATTERN", "INSERT",
       [] {
         return RegisterWorkPattern(kCid, "102", "101", {"取现", "取现"}, "cmdTouroku_Click");
       },
       "WriteSiPatternTable"},
      {"modify", "WK_SI_PATTERN", "UPDATE",
       [] {
         return ModifyWorkPattern(kCid, "101", "102", {"新", "新"}, "cmdTouroku_Click");
       },
       "cmdTouroku_Click"},
      {"delete", "WK_TEKIYO", "DELETE", [] { return DeleteWorkDescription(kCid, "001", "cmdTouroku_Click"); },
       "cmdTouroku_Click"},
  };
  // The table is repaired right after the run, before any check, so the next case starts with a
  // working table even when an expectation fails.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList before = AllRows();
    BreakTable(c.table, c.statement);
    const Result r = c.run();
    RepairTable(c.table);
    EXPECT_FALSE(r.ok());
    const QStringList texts = ResultTexts(r);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("(%1)").arg(c.procedure))) << texts[0].toStdString();
    // No open transaction and an unchanged AllRows together show that the failed step's earlier
    // writes were rolled back.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(AllRows(), before);
  }
}

}  // namespace
