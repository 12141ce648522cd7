/*
 * Checks the database layer against a fresh fixture database per test. It covers parsing and
 * building connection strings, and registering the data source silently or through the
 * confirmation dialog. It also covers refusing a source that would truncate integers, 64-bit and
 * money round trips, bound text, transactions with savepoints, and how a duplicate key is
 * reported. Fixtures built with false start with no data source registered, so the registration
 * tests open only after registering. Opens go through RunConnection, whose fixed password lets the
 * registration test prove the password never reaches the ini file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include "fixtures/test_database.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/ui/DataSourceDialog.h"

using namespace quilbo;
using quilbo::testing::TestDatabase;

namespace {
// Builds the string from the info's name and user plus a fixed password; that password is what the
// ini file is later searched for.
QString RunConnection(const db::DataSourceInfo& info) {
  return db::MakeConnectionString(info.name, info.user, QStringLiteral("s3cret"));
}
// Reads the whole file as UTF-8 text for the content checks below.
QString ReadFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}
}  // namespace

// Parsing drops the space after each semicolon, and building from the three values gives back
// exactly the string that was parsed.
TEST(ConnectionString, ParsesTheSystemsForm) {
  auto cs = db::ParseConnectionString("Data Source=Vesk Ruzuzi; User ID=Vesk; Password=pw;");
  EXPECT_EQ(cs.dataSource, "Vesk Ruzuzi");
  EXPECT_EQ(cs.userId, "Vesk");
  EXPECT_EQ(cs.password, "pw");
  EXPECT_EQ(db::MakeConnectionString("Vesk Ruzuzi", "Vesk", "pw"), "Data Source=Vesk Ruzuzi; User ID=Vesk; Password=pw;");
}

TEST(DataSource, SilentRegistrationMakesTheNextOpenSucceed) {
  TestDatabase t(false);
  auto info = db::DefaultDataSource(t.folder());
  db::Connection c;
  // Nothing registered yet: the first open fails.
  EXPECT_THROW(c.open(RunConnection(info)), db::DbError);
  // Passing true registers without asking, so no dialog has to be answered here.
  EXPECT_TRUE(db::RegisterDataSource(true, info));
  EXPECT_NO_THROW(c.open(RunConnection(info)));
  EXPECT_EQ(c.databasePath(), t.databasePath());
  // The registration names the file and keeps 64-bit integers, and never
  // carries the password.
  EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "Database"), t.databasePath());
  EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "BigInt"), "1");
  EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "Driver"), "SQLite3");
  // The ini file is searched for the password value itself and for either key name,
  // case-insensitively, so no spelling of the key slips through.
  const QString ini = ReadFile(t.odbcIniPath());
  EXPECT_FALSE(ini.contains("s3cret"));
  EXPECT_FALSE(ini.contains("Password", Qt::CaseInsensitive));
  EXPECT_FALSE(ini.contains("PWD", Qt::CaseInsensitive));
}

TEST(DataSource, ARefusedDialogRegistersNothing) {
  TestDatabase t(false);
  auto info = db::DefaultDataSource(t.folder());
  // The real dialog, answered Cancel.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<ui::DataSourceDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_FALSE(db::RegisterDataSource(false, info, ui::ConfirmDataSourceWithDialog));
  // An empty attribute shows that no entry was written for the refused dialog.
  EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "Database"), "");
  // Answered OK, it registers.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<ui::DataSourceDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_TRUE(db::RegisterDataSource(false, info, ui::ConfirmDataSourceWithDialog));
  db::Connection c;
  EXPECT_NO_THROW(c.open(RunConnection(info)));
}

TEST(DataSource, AConnectionThatWouldTruncateIntegersIsRefused) {
  TestDatabase t(false);
  QFile ini(t.odbcIniPath());
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // Writes an entry with no BigInt line, which the open must refuse.
  ini.write(QStringLiteral("[Vesk Ruzuzi]\nDriver=SQLite3\nDatabase=%1\n").arg(t.databasePath()).toUtf8());
  ini.close();
  db::Connection c;
  EXPECT_THROW(c.open(db::MakeConnectionString("Vesk Ruzuzi", "Vesk", "")), db::DbError);
  // The refused open must leave the connection closed rather than half open.
  EXPECT_FALSE(c.isOpen());
}

TEST(Connection, AmountsBeyond32BitsSurviveTheRoundTrip) {
  TestDatabase t;
  auto& c = t.connection();
  const qlonglong big = 12345678901234LL;  // 1,234,567,890.1234
  c.exec("INSERT INTO T_TUKIKAN VALUES (?,?,?,?,?,?,?)",
         {"01", "004", "2024/01", big, -big, big * 2, 0});
  auto r = c.read("SELECT KRTOTAL, KSTOTAL, KRRUI, KRTOTAL + KRRUI, SUM(KRTOTAL) FROM T_TUKIKAN");
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.integer(0), big);
  EXPECT_EQ(r.integer(1), -big);
  EXPECT_EQ(r.integer(2), big * 2);
  // KRTOTAL + KRRUI is big + 2×big, that is 37037036703702, which only a 64-bit result can hold.
  EXPECT_EQ(r.integer(3), big * 3);
  // SUM over the single row is big, and money renders it with four decimals: 12345678901234
  // becomes 1234567890.1234.
  EXPECT_EQ(r.money(4).toPlainString(), "1234567890.1234");
}

TEST(Connection, BoundTextIsStoredAsTyped) {
  TestDatabase t;
  auto& c = t.connection();
  // Quotes, an SQL comment and a full-width space must come back unchanged through the bound
  // parameter.
  const QString tricky = QStringLiteral("O'Brien\"; DROP TABLE T_TEKIYO; --　全角");
  c.exec("INSERT INTO T_TEKIYO VALUES (?,?,?)", {"01", "001", tricky});
  EXPECT_EQ(c.scalar("SELECT TENAME FROM T_TEKIYO WHERE CID = ?", {"01"}).toString(), tricky);
}

TEST(Transaction, RollbackLeavesNoRowAndCommitKeepsIt) {
  TestDatabase t;
  auto& c = t.connection();
  {
    db::Transaction tx;
    c.exec("INSERT INTO T_TEKIYO VALUES ('01','001','a')");
    // Destroyed without commit: rolled back.
  }
  EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T_TEKIYO").toInt(), 0);
  {
    db::Transaction tx;
    // A second Transaction while one is open throws instead of nesting.
    EXPECT_THROW(db::Transaction nested, db::DbError);
    c.exec("INSERT INTO T_TEKIYO VALUES ('01','001','a')");
    {
      db::Savepoint sp(c, "inner");
      c.exec("INSERT INTO T_TEKIYO VALUES ('01','002','b')");
    }  // the savepoint is rolled back, the outer row stays
    tx.commit();
  }
  EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T_TEKIYO").toInt(), 1);
  // After the commit the connection is no longer in a transaction.
  EXPECT_FALSE(c.inTransaction());
}

TEST(Transaction, DuplicateEnforcedKeyIsRefusedAndRecognisable) {
  TestDatabase t;
  auto& c = t.connection();
  // Both inserts share CID, KOCODE, DATEYM and KMCODE and differ only in KIN1.
  c.exec("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KMCODE, KIN1) VALUES ('01','101','2024/01','101',5)");
  try {
    c.exec("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KMCODE, KIN1) VALUES ('01','101','2024/01','101',7)");
    FAIL() << "duplicate accepted";
  } catch (const db::DbError& e) {
    EXPECT_TRUE(e.isDuplicateKey());
    EXPECT_EQ(e.number(), 19);
  }
  // The refused insert left the first row's KIN1 of 5 in place.
  EXPECT_EQ(c.scalar("SELECT KIN1 FROM T_DAY_TORAN").toLongLong(), 5);
  // Any other failure is not mistaken for a duplicate.
  try {
    // A missing table fails too, yet must not be taken for a duplicate.
    c.exec("INSERT INTO NO_SUCH_TABLE VALUES (1)");
    FAIL();
  } catch (const db::DbError& e) {
    EXPECT_FALSE(e.isDuplicateKey());
  }
}
