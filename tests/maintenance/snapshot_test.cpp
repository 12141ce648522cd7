// The state a backup and an exchange export read: once the writer has
// begun its snapshot, another program's commit waits (here, with no busy
// wait, is refused as busy) until every table is read, so that the set
// never holds a table from before the commit beside one from after it.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include <sqlite3.h>

#include "fixtures/other_program.h"
#include "fixtures/result_texts.h"
#include "fixtures/test_database.h"
#include "ledger/schema.h"
#include "maintenance/backup_writer.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/record_file.h"
#include "platform/core/run_state.h"

using namespace quilbo;

namespace {

class SetSnapshot : public ::testing::Test {
 protected:
  void SetUp() override { quilbo::Run().CurrentCID = QStringLiteral("01"); }

  // Records of a written file whose field (0-based) is marker.
  static int Records(const QString& path, const char* table, int fields, int field, const QString& marker) {
    int count = 0;
    maintenance::ReadRecordFile(path, maintenance::FormatOf(schema::Require(QString::fromLatin1(table)), fields),
                                [&](const QStringList& f, qint64) {
                                  if (f[field] == marker) ++count;
                                  return QString();
                                });
    return count;
  }

  quilbo::testing::TestDatabase t;
};

}  // namespace

TEST_F(SetSnapshot, ACommitAfterTheSnapshotBeganWaitsUntilEveryTableIsRead) {
  quilbo::testing::OtherProgram other(t.databasePath(), quilbo::testing::OtherProgram::Holds::Nothing);
  ASSERT_TRUE(other.isOpen());
  // Another program's commit of one marker into the chart, the journal
  // lines and the descriptions; true when it was committed.
  auto commitMarker = [&](const QString& marker) {
    const QByteArray m = marker.toLatin1();
    const int begun = other.run("BEGIN IMMEDIATE; INSERT INTO T_KANJO (KOCODE) VALUES ('" + m +
                                "'); INSERT INTO T_SI_MEISAI (CID, DENCODE, DENMENO) VALUES ('01', '" + m +
                                "', '1'); INSERT INTO T_TEKIYO VALUES ('01', '" + m + "', 'x');");
    if (begun == SQLITE_OK && other.run("COMMIT") == SQLITE_OK) return true;
    other.run("ROLLBACK");
    return false;
  };
  ASSERT_TRUE(commitMarker("M0"));

  QTemporaryDir scratch;
  struct Case {
    const char* writer;
    std::function<Result()> write;
    QString folder;
  };
  const Case cases[] = {
      {"backup",
       [&] {
         maintenance::BackupRequest r;
         r.folder = maintenance::BackupFolder::Chosen;
         r.chosenFolder = scratch.filePath("backup") + "/";
         r.appFolder = t.folder();
         r.setName = QStringLiteral("家庭账簿");
         r.rows = maintenance::BackupRows::All;
         r.showNotice = false;
         return maintenance::DataBackUp(quilbo::Run().CurrentCID, r);
       },
       scratch.filePath("backup") + "/"},
      {"exchange export",
       [&] {
         QDir().mkpath(scratch.filePath("exchange"));
         return maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, scratch.filePath("exchange") + "/");
       },
       scratch.filePath("exchange") + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    const QString marker = QStringLiteral("M_%1").arg(QString::fromLatin1(c.writer).left(4));
    int begun = 0;
    maintenance::SetTableWrittenHook([&](const QString& textName) {
      if (!textName.isEmpty()) return;
      ++begun;
      EXPECT_FALSE(commitMarker(marker)) << "another program committed after the snapshot began";
    });
    const Result written = c.write();
    maintenance::SetTableWrittenHook({});
    ASSERT_TRUE(written.ok()) << quilbo::testing::ResultTexts(written).join("\n").toStdString();
    ASSERT_EQ(begun, 1);
    // The set is the state of the snapshot's begin: the earlier marker in
    // each of the three files, the refused one in none.
    const std::pair<const char*, std::pair<const char*, std::pair<int, int>>> files[] = {
        {"T_001.txt", {"T_KANJO", {24, 0}}},
        {"T_004.txt", {"T_SI_MEISAI", {31, 0}}},
        {"T_010.txt", {"T_TEKIYO", {3, 1}}},
    };
    for (const auto& [name, layout] : files) {
      SCOPED_TRACE(name);
      const auto& [table, fields] = layout;
      const QString path = c.folder + QString::fromLatin1(name);
      EXPECT_EQ(Records(path, table, fields.first, fields.second, "M0"), 1);
      EXPECT_EQ(Records(path, table, fields.first, fields.second, marker), 0);
    }
    // Once the set is read, the other program's work goes on.
    EXPECT_TRUE(commitMarker(marker));
  }
}
