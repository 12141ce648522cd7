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
