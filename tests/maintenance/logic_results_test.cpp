// The maintenance logic shows no box: a refused restore, month export or
// import, or compaction comes back as a result carrying the message and the
// procedure its screen names in the standard error box.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "maintenance/backup_catalogue.h"
#include "maintenance/compaction.h"
#include "maintenance/month_files.h"
#include "maintenance/restore_load.h"
#include "month_fixture.h"
#include "platform/db/connection.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::testing {
namespace {


TEST_F(MonthFiles, RefusalsComeBackAsResultsWithoutABox) {
  const QString db = conn().databasePath();
  const int chartFields = maintenance::ReadCatalogue(conn()).front().fieldCount;
  struct Case {
    const char* what;
    std::function<Result()> run;
    Report expected;
  };
  const Case cases[] = {
      {"a restore whose first file has a short line",
       [&] {
         WriteBytes(Folder() + "T_001.txt", "\"004\"\r\n");
         maintenance::BooksRecordState state;
         return maintenance::RestoreSet(Folder(), 23, state);
       },
       {Report::Kind::StandardError, -1,
        QStringLiteral("文件“T_001.txt”第 1 行：字段数为 1 个，应为 %1 个。").arg(chartFields),
        QStringLiteral("write_data_to_table")}},
      {"a month export into a folder that is not there",
       [&] { return maintenance::WriteMonthPair(Folder() + "missing/", Month("2024年5月")); },
       {Report::Kind::StandardError, -1,
        QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(Folder() + "missing/")),
        QStringLiteral("cmdStart_Click")}},
      {"a compaction whose copy's name is taken",
       [&] {
         WriteBytes(maintenance::CompactedCopyPath(db), "someone's file");
         return maintenance::CompactDatabase(conn());
       },
       {Report::Kind::StandardError, -1,
        QStringLiteral("文件“%1”已经存在。").arg(QDir::toNativeSeparators(maintenance::CompactedCopyPath(db))),
        QStringLiteral("CompactDB")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::MessageRecorder boxes;
    errors.clear();
    const Result r = c.run();
    EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join(" | ").toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
    EXPECT_FALSE(r);
    ASSERT_EQ(r.reports().size(), 1u);
    EXPECT_EQ(r.reports()[0].kind, c.expected.kind);
    EXPECT_EQ(r.reports()[0].number, c.expected.number);
    EXPECT_EQ(r.reports()[0].text, c.expected.text);
    EXPECT_EQ(r.reports()[0].procedure, c.expected.procedure);
  }
}

TEST_F(MonthFiles, AMonthImportRefusalIsCarriedNotShown) {
  ASSERT_TRUE(maintenance::WriteMonthPair(Folder(), Month("2024年5月")));
  WriteBytes(Folder() + "Kaisha51_2024年5月.CSV", "");
  ui::MessageRecorder boxes;
  QFile::remove(Folder() + maintenance::MonthRecordName("Data51_2024年5月.CSV"));
  const Result r = maintenance::ImportMonthFiles(Folder(), Month("2024年5月"), [](const QString&) { return true; });
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.isRefused());
  EXPECT_EQ(r.refusal(), QStringLiteral("File is NULL"));
  // The refusal is the only box.
  ASSERT_EQ(r.reports().size(), 1u);
  EXPECT_EQ(r.reports()[0].title, QStringLiteral("Warning"));
  EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join(" | ").toStdString();
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

}  // namespace
}  // namespace quilbo::testing
