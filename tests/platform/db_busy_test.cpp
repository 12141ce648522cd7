// A database file another program holds in a write transaction: every
// statement gives up after the driver's stated timeout, not after the
// driver's own 100 seconds, and the failure says the file is locked.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>

#include "fixtures/other_program.h"
#include "fixtures/test_database.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"

using namespace quilbo;

namespace {

// Runs a write in a transaction; how long it took to fail (-1: it did not).
qint64 FailingWrite(db::Connection& c) {
  QElapsedTimer timer;
  timer.start();
  try {
    db::Transaction tx(c);
    c.exec("DELETE FROM WK_COMPANY");
    tx.commit();
  } catch (const Failure& e) {
    EXPECT_TRUE(e.isBusy()) << e.text().toStdString();
    return timer.elapsed();
  }
  return -1;
}

// The driver waits out its timeout up to twice for one write; generous
// beyond that: the old wait was 100 seconds.
constexpr qint64 kGiveUpWithin = 2 * db::kBusyTimeoutMs + 3000;

}  // namespace

TEST(LockedDatabase, AWriteGivesUpWithinTheTimeoutAndWorksOnceTheFileIsFree) {
  // A data source an earlier installation registered: no Timeout (the
  // driver would wait 100 seconds) or another one.
  for (const char* registered : {"", "100000"}) {
    SCOPED_TRACE(registered);
    quilbo::testing::TestDatabase t(false);
    const db::DataSourceInfo info = db::DefaultDataSource(t.folder());
    ASSERT_TRUE(db::RegisterDataSource(true, info));
    ASSERT_TRUE(db::WriteDataSourceAttribute(info.name, "Timeout", registered));
    db::Connection& c = db::DbConnection();
    c.open(db::MakeConnectionString(info.name, info.user, QString()));
    EXPECT_EQ(db::ReadDataSourceAttribute(info.name, "Timeout"), QString::number(db::kBusyTimeoutMs));

    quilbo::testing::OtherProgram other(t.databasePath());
    ASSERT_TRUE(other.held());
    // Reading goes on; the write gives up.
    EXPECT_GT(c.scalar("SELECT COUNT(*) FROM T_COMP_MAIN").toLongLong(), 0);
    const qint64 waited = FailingWrite(c);
    EXPECT_GE(waited, 0);
    EXPECT_LT(waited, kGiveUpWithin);
    EXPECT_FALSE(c.inTransaction());
    other.finish();
    EXPECT_EQ(FailingWrite(c), -1);
  }
}

TEST(LockedDatabase, ADriverStringCarriesTheTimeout) {
  quilbo::testing::TestDatabase t(false);
  db::Connection c;
  c.openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;").arg(t.databasePath()));
  quilbo::testing::OtherProgram other(t.databasePath());
  ASSERT_TRUE(other.held());
  const qint64 waited = FailingWrite(c);
  EXPECT_GE(waited, 0);
  EXPECT_LT(waited, kGiveUpWithin);
}

// Another program's hold, a write hold (BEGIN IMMEDIATE: reads go on) or an
// exclusive one (BEGIN EXCLUSIVE: reads wait too): every statement it
// blocks, a read as much as a write, fails as SQLite's busy code, which the
// one place that makes a Result of a failure turns into the question to try
// again, never a raw box.
TEST(LockedDatabase, AStatementTheHoldBlocksIsTheFileInUse) {
  using Holds = quilbo::testing::OtherProgram::Holds;
  quilbo::testing::TestDatabase t(false);
  db::Connection c;
  c.openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;").arg(t.databasePath()));
  const struct {
    const char* name;
    Holds holds;
    bool readBlocked;
  } cases[] = {{"write hold", Holds::WriteLock, false}, {"exclusive hold", Holds::Exclusive, true}};
  const std::function<void()> statements[] = {
      [&] { (void)c.scalar("SELECT COUNT(*) FROM T_COMP_MAIN"); },
      [&] {
        db::Reader r = c.read("SELECT CID FROM T_COMP_MAIN");
        while (r.next()) {
        }
      },
      [&] {
        db::Reader r = c.stream("SELECT CID FROM T_COMP_MAIN");
        while (r.next()) {
        }
      },
      [&] { c.exec("DELETE FROM WK_COMPANY"); },
  };
  for (const auto& k : cases) {
    quilbo::testing::OtherProgram other(t.databasePath(), k.holds);
    ASSERT_TRUE(other.held()) << k.name;
    for (size_t i = 0; i < std::size(statements); ++i) {
      SCOPED_TRACE(std::string(k.name) + ", statement " + std::to_string(i));
      const bool blocked = i == 3 || k.readBlocked;
      try {
        statements[i]();
        EXPECT_FALSE(blocked);
      } catch (const Failure& e) {
        EXPECT_TRUE(blocked) << e.text().toStdString();
        EXPECT_TRUE(e.isBusy()) << e.number() << " " << e.text().toStdString();
        EXPECT_EQ(e.databasePath(), t.databasePath());
        const Result r = Result::error(e, QStringLiteral("cmdStart_Click"));
        EXPECT_TRUE(r.isDatabaseInUse()) << e.number() << " " << e.text().toStdString();
        EXPECT_TRUE(r.reports().empty());
      }
    }
  }
}
