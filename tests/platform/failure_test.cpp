// A caught Failure becomes the Result its procedure returns: the box names
// where the failure arose when it says, else the catching procedure; a
// failure reported already keeps its boxes; the database's predicates hold
// for the database's failures only.
#include <gtest/gtest.h>

#include "platform/db/db_error.h"
#include "platform/db/result.h"

using namespace quilbo;

namespace {

Report Box(int number, const char* text, const char* procedure) {
  return {Report::Kind::StandardError, number, QString::fromUtf8(text), QString::fromUtf8(procedure), false};
}

TEST(FailureResult, EachFormGivesTheBoxesItsProcedureShows) {
  const Result earlier = Result().addMessage(QStringLiteral("没有完成。"));
  const struct {
    const char* name;
    Failure failure;
    std::vector<Report> boxes;
    bool inUse;
  } cases[] = {
      {"own, no place", Failure(kOwnError, QStringLiteral("文件不存在。")), {Box(-1, "文件不存在。", "cmdBackUp_Click")}, false},
      {"own, arising in a procedure", Failure(kOwnError, QStringLiteral("含有字符"), QStringLiteral("write_data_to_text")),
       {Box(-1, "含有字符", "write_data_to_text")}, false},
      {"database", db::DbError(19, QStringLiteral("UNIQUE constraint failed"), true),
       {Box(19, "UNIQUE constraint failed", "cmdBackUp_Click")}, false},
      {"placed on the way out", db::DbError(5, QStringLiteral("x")).arisingIn(QStringLiteral("set_data_to_query1")),
       {Box(5, "x", "set_data_to_query1")}, false},
      {"a place is not moved", Failure(1, QStringLiteral("y"), QStringLiteral("inner")).arisingIn(QStringLiteral("outer")),
       {Box(1, "y", "inner")}, false},
      {"reported", Failure::reported(earlier), earlier.reports(), false},
      {"in use", Failure::databaseInUse().arisingIn(QStringLiteral("CompactDB")), {}, true},
  };
  for (const auto& c : cases) {
    const Result r = Result::error(c.failure, QStringLiteral("cmdBackUp_Click"));
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.reports(), c.boxes) << c.name;
    EXPECT_EQ(r.isDatabaseInUse(), c.inUse) << c.name;
  }
}

TEST(FailureResult, OnlyTheDatabaseSaysBusyReadOnlyOrDuplicate) {
  EXPECT_TRUE(db::DbError(5, QStringLiteral("database is locked")).isBusy());
  EXPECT_TRUE(db::DbError(8, QStringLiteral("attempt to write a readonly database")).isReadOnly());
  EXPECT_TRUE(db::DbError(19, QStringLiteral("UNIQUE"), true).isDuplicateKey());
  const Failure own(kOwnError, QStringLiteral("database is locked; readonly database"));
  EXPECT_FALSE(own.isBusy());
  EXPECT_FALSE(own.isReadOnly());
  EXPECT_FALSE(own.isDuplicateKey());
}

}  // namespace

// A refusal is a box like any other, with its title; a declined question
// and a refusal both fail the work, and what they are survives adding them
// to another result.
TEST(FailureResult, ARefusalCarriesItsTitleAndACancelKeepsNoBox) {
  const Result refused = Result::refused(QStringLiteral("文件为空。"), QStringLiteral("Warning"));
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(refused.isRefused());
  EXPECT_EQ(refused.refusal(), QStringLiteral("文件为空。"));
  ASSERT_EQ(refused.reports().size(), 1u);
  EXPECT_EQ(refused.reports().front().kind, Report::Kind::Refusal);
  EXPECT_EQ(refused.reports().front().title, QStringLiteral("Warning"));
  EXPECT_EQ(Result::refused(QStringLiteral("x")).reports().front().title, QStringLiteral("Quilbo"));
  EXPECT_FALSE(Result::error(1, QStringLiteral("y"), QStringLiteral("p")).isRefused());

  const Result cancelled = Result::cancelled();
  EXPECT_FALSE(cancelled.ok());
  EXPECT_TRUE(cancelled.isCancelled());
  EXPECT_TRUE(cancelled.reports().empty());
  EXPECT_FALSE(cancelled.isRefused());
  EXPECT_TRUE(Result().add(cancelled).isCancelled());
  EXPECT_TRUE(Result().add(refused).isRefused());
}
