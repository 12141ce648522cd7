// A caught Failure becomes the Result its procedure returns: the box names
// where the failure arose when it says, else the catching procedure; a
// failure reported already keeps its boxes; the database's predicates hold
// for the database's failures only.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fixtures/journal_sync_fault.h"
#include "fixtures/test_database.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/file_problem.h"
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
      {"placed on the way out", db::DbError(1, QStringLiteral("x")).arisingIn(QStringLiteral("set_data_to_query1")),
       {Box(1, "x", "set_data_to_query1")}, false},
      {"a place is not moved", Failure(1, QStringLiteral("y"), QStringLiteral("inner")).arisingIn(QStringLiteral("outer")),
       {Box(1, "y", "inner")}, false},
      {"reported", Failure::reported(earlier), earlier.reports(), false},
      {"in use", Failure::databaseInUse().arisingIn(QStringLiteral("CompactDB")), {}, true},
      // SQLite's code decides, whatever the driver's text: SQLITE_BUSY,
      // SQLITE_LOCKED and their extended codes are the file in use.
      {"busy", db::DbError(5, QStringLiteral("[SQLite]database is locked (5)")), {}, true},
      {"busy, another text", db::DbError(5, QStringLiteral("x")).arisingIn(QStringLiteral("set_data_to_query1")), {}, true},
      {"locked table", db::DbError(6, QStringLiteral("database table is locked")), {}, true},
      {"busy, extended code", db::DbError(517, QStringLiteral("database is locked")), {}, true},
      {"the text alone decides nothing", db::DbError(1, QStringLiteral("database is locked")),
       {Box(1, "database is locked", "cmdBackUp_Click")}, false},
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

// An I/O error on the database file, or a journal SQLite could not create
// beside it, is said by what the file and its folder show: the cause when
// one is seen, named with the file (or folder) and what to do, else a plain
// I/O error of its own. Read from stat results, as the superuser's tests
// cannot make a file unwritable.
TEST(DatabaseFileTrouble, AnIoErrorIsToldByWhatTheFileShows) {
  const QString path = QStringLiteral("/media/u/账簿/Ruzuzi.mdb");
  const QString file = QStringLiteral("“/media/u/账簿/Ruzuzi.mdb”");
  const QString folder = QStringLiteral("“/media/u/账簿”");
  const db::WriteState fine;
  db::WriteState immutable, appendOnly, readOnlyMode, medium, full, missing, folderClosed, folderGone;
  immutable.immutable = true;
  appendOnly.appendOnly = true;
  readOnlyMode.writable = false;
  medium.mediumReadOnly = true;
  full.diskFull = true;
  missing.exists = missing.writable = false;
  folderClosed.writable = false;
  folderGone.exists = folderGone.writable = false;
  const struct {
    const char* name;
    db::WriteState file, folder;
    bool cantOpen;
    std::vector<QString> says;
  } cases[] = {
      {"immutable", immutable, fine, false, {file, QStringLiteral("不可更改"), QStringLiteral("chattr -i")}},
      {"append-only", appendOnly, fine, false, {file, QStringLiteral("只能追加"), QStringLiteral("chattr -a")}},
      {"mode", readOnlyMode, fine, false, {file, QStringLiteral("权限被改成了只读")}},
      {"medium read-only", medium, medium, false, {file, QStringLiteral("磁盘现在是只读的"), QStringLiteral("重新挂载")}},
      {"disk full", full, full, false, {db::DatabaseDiskFullMessage(path)}},
      {"file gone", missing, fine, false, {file, QStringLiteral("找不到数据库文件")}},
      {"plain", fine, fine, false, {file, QStringLiteral("输入/输出错误"), QStringLiteral("请检查")}},
      {"journal: folder not writable", fine, folderClosed, true, {folder, QStringLiteral("临时文件"), QStringLiteral("不能写入")}},
      {"journal: folder gone", fine, folderGone, true, {folder, QStringLiteral("已经不存在")}},
      {"journal: medium read-only", fine, medium, true, {file, QStringLiteral("磁盘现在是只读的")}},
      {"journal: disk full", fine, full, true, {db::DatabaseDiskFullMessage(path)}},
      {"journal: no cause seen", fine, fine, true, {folder, QStringLiteral("原因不明")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = db::DatabaseIoErrorMessage(path, c.file, c.folder, c.cantOpen);
    for (const QString& part : c.says) EXPECT_TRUE(text.contains(part)) << text.toStdString() << " / " << part.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("账簿没有任何改动"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("然后")) || text.contains(QStringLiteral("重新启动"))) << text.toStdString();
  }
}

// The one place that makes a Result of a failure names the file of the
// failing connection for its I/O errors, extended codes included; a failure
// that names no file keeps the driver's words.
TEST(DatabaseFileTrouble, ResultErrorNamesTheFileOfAnIoError) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Ruzuzi.mdb"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QString plain =
      db::DatabaseIoErrorMessage(path, db::ReadWriteState(path), db::ReadWriteState(dir.path()), false);
  for (const int code : {10, 778, 1034}) {
    SCOPED_TRACE(code);
    const Result r = Result::error(db::DbError(code, QStringLiteral("[SQLite]disk I/O error (10)"), false, path),
                                   QStringLiteral("cmdStart_Click"));
    ASSERT_EQ(r.reports().size(), 1u);
    EXPECT_EQ(r.reports()[0], Box(kOwnError, plain.toUtf8().constData(), "cmdStart_Click"));
  }
  const Result unnamed = Result::error(db::DbError(10, QStringLiteral("disk I/O error")), QStringLiteral("p"));
  EXPECT_EQ(unnamed.reports(), std::vector<Report>{Box(10, "disk I/O error", "p")});
  // The program's own failure is never the database's.
  EXPECT_FALSE(Failure(10, QStringLiteral("x")).isIoError());
}

// An I/O error at the COMMIT may come after the commit took effect (here it
// did: the disk fails the sync of the journal's folder once the journal is
// gone). Its message must not say that the books are unchanged: it says
// that nobody can tell and to check; an I/O error of any other statement
// still says unchanged.
TEST(DatabaseFileTrouble, AnIoErrorAtTheCommitNeverSaysTheBooksAreUnchanged) {
  quilbo::testing::TestDatabase t;
  db::Connection& c = t.connection();
  Result failed;
  {
    quilbo::testing::JournalSyncFault fault;
    c.reopen();
    try {
      db::Transaction tx(c);
      c.exec("INSERT INTO T_TEKIYO VALUES ('01','001','a')");
      fault.arm();
      tx.commit();
    } catch (const Failure& e) {
      EXPECT_TRUE(e.atCommit());
      failed = Result::error(e, QStringLiteral("cmdTouroku_Click"));
    }
    ASSERT_TRUE(fault.failed()) << "the commit met no failing sync";
    c.close();
  }
  c.reopen();
  ASSERT_EQ(c.scalar("SELECT COUNT(*) FROM T_TEKIYO").toInt(), 1) << "the commit took effect";
  ASSERT_EQ(failed.reports().size(), 1u);
  const QString said = failed.reports()[0].text;
  EXPECT_TRUE(said.contains(QDir::toNativeSeparators(c.databasePath()))) << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("账簿没有任何改动"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("不能确定这次的改动是否已经写入账簿"))) << said.toStdString();

  // The same error from an ordinary statement: nothing was written.
  const Result plain = Result::error(db::DbError(10, QStringLiteral("[SQLite]disk I/O error (10)"), false,
                                                 c.databasePath()),
                                     QStringLiteral("p"));
  EXPECT_TRUE(plain.reports()[0].text.contains(QStringLiteral("账簿没有任何改动")));
}
