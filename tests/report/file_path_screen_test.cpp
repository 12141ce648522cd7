#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fixtures/test_database.h"
#include "platform/db/connection.h"
#include "screen_platform/report/report_file.h"

namespace quilbo::testing {
namespace {

// The program may stand in any folder the user chose. A driver connection
// string ends a value at ';' and the SQLite driver reads no braces, so a
// folder whose name holds one of them must still reach the same file: the
// reports' own connection, the streamed reads, and a data source registered
// without NoCreat (opened by its registered attributes).
TEST(DatabaseFilePath, AFolderNamedWithSemicolonsOrBracesReachesTheSameFile) {
  TestDatabase t(false);
  const QString names[] = {QStringLiteral("a;b"), QStringLiteral("{c}"), QStringLiteral("d;{e}%20f")};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString folder = t.folder() + name + u'/';
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("Ruzuzi.mdb");
    CopyFreshDatabase(file);

    const struct {
      const char* how;
      const char* odbcIni;
    } sources[] = {
        {"registered with NoCreat=1", "[Vesk Ruzuzi]\nDriver=SQLite3\nDatabase=%1\nBigInt=1\nNoCreat=1\n"},
        {"registered without NoCreat", "[Vesk Ruzuzi]\nDriver=SQLite3\nDatabase=%1\nBigInt=1\n"},
    };
    for (const auto& source : sources) {
      SCOPED_TRACE(source.how);
      QFile ini(t.odbcIniPath());
      ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ini.write(QString::fromUtf8(source.odbcIni).arg(file).toUtf8());
      ini.close();
      db::Connection c;
      ASSERT_NO_THROW(c.open(db::MakeConnectionString("Vesk Ruzuzi", "Vesk", "")));
      EXPECT_EQ(c.databasePath(), file);
      c.exec("INSERT INTO T_TUKIKAN VALUES ('01', '004', '2024/01', 1, 2, 3, 4)");
      {
        db::Reader streamed = c.stream("SELECT KRTOTAL FROM T_TUKIKAN WHERE CID = '01'");
        ASSERT_TRUE(streamed.next());
        EXPECT_EQ(streamed.integer(0), 1);
      }
      c.exec("DELETE FROM T_TUKIKAN");
    }

    report::ReportFile reports(file);
    EXPECT_EQ(reports.run([](db::Connection& c) { return c.databasePath(); }), file);
    EXPECT_GT(reports.run([](db::Connection& c) { return c.scalar("SELECT COUNT(*) FROM MT_KANJO").toLongLong(); }), 0);
  }
}

}  // namespace
}  // namespace quilbo::testing
