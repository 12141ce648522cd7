// A database file another program holds in a write transaction: every
// statement gives up after the driver's stated timeout, not after the
// driver's own 100 seconds, and the failure says the file is locked.
#include <gtest/gtest.h>

#include <QElapsedTimer>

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
