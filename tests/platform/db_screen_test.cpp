#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include "fixtures/journal_sync_fault.h"
#include "fixtures/test_database.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "screen_platform/ui/data_source_dialog.h"

using namespace quilbo;
using quilbo::testing::TestDatabase;

namespace {
QString RunConnection(const db::DataSourceInfo& info) {
  return db::MakeConnectionString(info.name, info.user, QStringLiteral("s3cret"));
}
QString ReadFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}
}  // namespace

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
  EXPECT_THROW(c.open(RunConnection(info)), Failure);
  EXPECT_TRUE(db::RegisterDataSource(true, info));
  EXPECT_NO_THROW(c.open(RunConnection(info)));
  EXPECT_EQ(c.databasePath(), t.databasePath());
  // The registration names the file and keeps 64-bit integers, and never
  // carries the password.
  EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "Database"), t.databasePath());
  EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "BigInt"), "1");
  EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "Driver"), "SQLite3");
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
  ini.write(QStringLiteral("[Vesk Ruzuzi]\nDriver=SQLite3\nDatabase=%1\n").arg(t.databasePath()).toUtf8());
  ini.close();
  db::Connection c;
  EXPECT_THROW(c.open(db::MakeConnectionString("Vesk Ruzuzi", "Vesk", "")), Failure);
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
  EXPECT_EQ(r.integer(3), big * 3);
  EXPECT_EQ(r.money(4).toPlainString(), "1234567890.1234");
}

TEST(Connection, BoundTextIsStoredAsTyped) {
  TestDatabase t;
  auto& c = t.connection();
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
    EXPECT_THROW(db::Transaction nested, Failure);
    c.exec("INSERT INTO T_TEKIYO VALUES ('01','001','a')");
    {
      db::Savepoint sp(c, "inner");
      c.exec("INSERT INTO T_TEKIYO VALUES ('01','002','b')");
    }  // the savepoint is rolled back, the outer row stays
    tx.commit();
  }
  EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T_TEKIYO").toInt(), 1);
  EXPECT_FALSE(c.inTransaction());
}

TEST(Transaction, DuplicateEnforcedKeyIsRefusedAndRecognisable) {
  TestDatabase t;
  auto& c = t.connection();
  c.exec("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KMCODE, KIN1) VALUES ('01','101','2024/01','101',5)");
  try {
    c.exec("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KMCODE, KIN1) VALUES ('01','101','2024/01','101',7)");
    FAIL() << "duplicate accepted";
  } catch (const Failure& e) {
    EXPECT_TRUE(e.isDuplicateKey());
    EXPECT_EQ(e.number(), 19);
  }
  EXPECT_EQ(c.scalar("SELECT KIN1 FROM T_DAY_TORAN").toLongLong(), 5);
  // Any other failure is not mistaken for a duplicate.
  try {
    c.exec("INSERT INTO NO_SUCH_TABLE VALUES (1)");
    FAIL();
  } catch (const Failure& e) {
    EXPECT_FALSE(e.isDuplicateKey());
  }
}

// The reader fetches the cells itself; every value must come back exactly as
// QtSql's own fetch gives it: the same type, null-ness and content, for
// every kind of column the driver reports and for texts of every length up
// to a few read chunks (a chunk may end inside a Chinese character).
TEST(Reader, ValuesMatchQtSqlsOwnFetch) {
  TestDatabase t;
  auto& c = t.connection();
  c.exec("CREATE TEMP TABLE kinds (t TEXT, i INTEGER, n NUMERIC, r REAL, b BLOB, d DATE, v VARCHAR(10))");
  const QString han = QStringLiteral("结转余额摘要");
  const QVariantList texts = {QString(""), QString("004"), han, QString(511, u'x'), QString(512, u'y'),
                              QString(513, u'z'), han.repeated(300) + QStringLiteral("尾"), QVariant()};
  for (const QVariant& text : texts)
    c.exec("INSERT INTO kinds VALUES (?, ?, ?, ?, ?, ?, ?)",
           {text, text.isNull() ? QVariant() : QVariant(5000000000LL), text.isNull() ? QVariant() : QVariant(1.25),
            text.isNull() ? QVariant() : QVariant(-2.5), text.isNull() ? QVariant() : QVariant(QByteArray("\0\xff", 2)),
            text.isNull() ? QVariant() : QVariant(QStringLiteral("2024-10-15")), text});
  const QStringList statements = {
      "SELECT t, i, n, r, b, d, v, '', NULL, 7, 5000000000, 1.5, length(t) FROM kinds ORDER BY rowid",
      "SELECT COUNT(*), SUM(i), MAX(t), MIN(n), TOTAL(r) FROM kinds",
      "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 1100) "
      "SELECT k, substr((SELECT t FROM kinds WHERE length(t) > 1000), 1, k), substr(printf('%.3000c', 'a'), 1, k) "
      "FROM n",
      "SELECT COUNT(*), SUM(i), MAX(t) FROM kinds WHERE 0",
  };
  for (const QString& sql : statements) {
    SCOPED_TRACE(sql.toStdString());
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    ASSERT_TRUE(q.exec(sql));
    db::Reader r = c.read(sql);
    int rows = 0;
    while (q.next()) {
      ASSERT_TRUE(r.next());
      ++rows;
      ASSERT_EQ(r.columnCount(), q.record().count());
      for (int i = 0; i < q.record().count(); ++i) {
        SCOPED_TRACE(rows * 100 + i);
        const QVariant want = q.value(i), got = r.value(i);
        EXPECT_EQ(got.metaType(), want.metaType()) << got.typeName() << " " << want.typeName();
        EXPECT_EQ(got.isNull(), want.isNull());
        EXPECT_EQ(got, want);
        EXPECT_EQ(got.toString().isNull(), want.toString().isNull());
        EXPECT_EQ(r.value(q.record().fieldName(i)), want);
      }
    }
    EXPECT_GT(rows, 0);
    EXPECT_FALSE(r.next());
    EXPECT_FALSE(r.next());
  }
}

// An empty text read back must go into a NOT NULL column as the empty text.
TEST(Reader, AnEmptyTextIsNeverNull) {
  TestDatabase t;
  auto& c = t.connection();
  db::Reader r = c.read("SELECT '', TEKIYO FROM T_SI_MEISAI UNION ALL SELECT '', ''");
  ASSERT_TRUE(r.next());
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(r.value(i).isNull());
    EXPECT_FALSE(r.value(i).toString().isNull());
    EXPECT_FALSE(r.text(i).isNull());
  }
  c.exec("CREATE TEMP TABLE nn (a TEXT NOT NULL, b TEXT NOT NULL)");
  EXPECT_NO_THROW(c.exec("INSERT INTO nn VALUES (?, ?)", {r.value(0), r.text(1)}));
  EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM nn WHERE a = '' AND b = ''").toInt(), 1);
  EXPECT_TRUE(c.scalar("SELECT NULL").isNull());
  EXPECT_FALSE(c.scalar("SELECT 1 WHERE 0").isValid());
}

TEST(Connection, StreamedReadsMatchBoundReadsAndWriteOnlySafeLiterals) {
  TestDatabase t;
  auto& c = t.connection();
  for (auto [cid, name] : {std::pair{"51", "现金"}, std::pair{"52", "O'Brien"}, std::pair{"51", "x?y"}})
    c.exec("INSERT INTO WK_COMPANY (CID, COMPANY) VALUES (?, ?)", {cid, name});
  struct Case {
    const char* what;
    QString sql;
    QVariantList params;
  };
  const Case cases[] = {
      {"text id", "SELECT COMPANY FROM WK_COMPANY WHERE CID = ? ORDER BY rowid", {"51"}},
      {"number", "SELECT COMPANY FROM WK_COMPANY WHERE CAST(CID AS INTEGER) = ? ORDER BY rowid", {52}},
      {"quote in a parameter stays bound", "SELECT CID FROM WK_COMPANY WHERE COMPANY = ?", {"O'Brien"}},
      {"marker inside a literal", "SELECT CID FROM WK_COMPANY WHERE COMPANY <> 'a?' AND CID = ? ORDER BY rowid", {"51"}},
      {"text that is no id stays bound", "SELECT CID FROM WK_COMPANY WHERE COMPANY = ?", {"x?y"}},
      {"no parameters", "SELECT COUNT(*) FROM WK_COMPANY", {}},
  };
  auto rows = [](db::Reader r) {
    QStringList out;
    while (r.next()) out << r.text(0);
    return out;
  };
  for (const Case& k : cases) {
    const QStringList bound = rows(c.read(k.sql, k.params));
    EXPECT_FALSE(bound.isEmpty()) << k.what;
    EXPECT_EQ(rows(c.stream(k.sql, k.params)), bound) << k.what;
    db::Transaction tx(c);
    EXPECT_EQ(rows(c.stream(k.sql, k.params)), bound) << k.what;
  }
}

// A commit that fails after it took effect (the disk fails the journal's
// sync once the database file is synced) is reported, keeps what it
// committed, and leaves the connection as it was before the transaction:
// the next transaction's rollback still undoes its rows, and the
// connection closes cleanly.
TEST(Transaction, AFailedCommitLeavesTheConnectionWorking) {
  TestDatabase t;
  auto& c = t.connection();
  {
    quilbo::testing::JournalSyncFault fault;
    c.reopen();
    {
      db::Transaction tx;
      c.exec("INSERT INTO T_TEKIYO VALUES ('01','001','a')");
      fault.arm();
      EXPECT_THROW(tx.commit(), Failure);
    }
    ASSERT_TRUE(fault.failed()) << "the commit met no failing sync";
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T_TEKIYO").toInt(), 1);
    {
      db::Transaction tx;
      c.exec("INSERT INTO T_TEKIYO VALUES ('01','002','b')");
      tx.rollback();
    }
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T_TEKIYO WHERE TEKINO = '002'").toInt(), 0);
    {
      db::Transaction tx;
      c.exec("INSERT INTO T_TEKIYO VALUES ('01','003','c')");
      tx.commit();
    }
    c.close();
    EXPECT_FALSE(c.isOpen());
  }
  c.reopen();
  EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T_TEKIYO").toInt(), 2);
}

// The data source is the user's, one for every installation: another
// installation (the program in another folder) registers it for its own
// file when it starts, while this one runs. The connection opened again,
// a connection opened like it and a streamed read all stay on the file
// opened through the source at the start, with the source's settings.
TEST(Connection, OpensAgainTheFileItOpenedWhateverTheDataSourceNamesNow) {
  TestDatabase t;
  auto& c = t.connection();
  const QString own = c.databasePath();
  c.exec("INSERT INTO T_TEKIYO VALUES ('01','001','own')");
  const QString otherFolder = t.folder() + "run2/";
  ASSERT_TRUE(QDir().mkpath(otherFolder));
  quilbo::testing::CopyFreshDatabase(otherFolder + "Ruzuzi.mdb");
  ASSERT_TRUE(db::RegisterDataSource(true, db::DefaultDataSource(otherFolder)));
  ASSERT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "Database"), otherFolder + "Ruzuzi.mdb");

  auto onOwnFile = [&](db::Connection& x, const char* what) {
    EXPECT_EQ(x.databasePath(), own) << what;
    EXPECT_EQ(x.scalar("SELECT COUNT(*) FROM T_TEKIYO WHERE TENAME = 'own'").toInt(), 1) << what;
    // Amounts stay 64-bit: the driver string carries BigInt=1.
    EXPECT_EQ(x.scalar("SELECT 5000000000").toLongLong(), 5000000000LL) << what;
  };
  c.close();
  c.reopen();
  onOwnFile(c, "reopened");
  db::Connection second;
  second.openLike(c);
  onOwnFile(second, "opened like it");
  db::Reader r = c.stream("SELECT TENAME FROM T_TEKIYO WHERE TENAME = 'own'");
  EXPECT_TRUE(r.next());
}
