// The backup writer: record lines, folder names, the current year's copy,
// a double quote, and one state of the books in every written set.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <functional>

#include <sqlite3.h>

#include "backup_fixture.h"
#include "fixtures/other_program.h"
#include "fixtures/result_texts.h"
#include "folder_files.h"
#include "maintenance/backup_writer.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/record_file.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"

using namespace quilbo;
using maintenance::BackupFolder;
using maintenance::BackupRequest;
using maintenance::BackupRows;
using quilbo::testing::FileNames;
using quilbo::testing::NoteResult;
using quilbo::testing::ReadBytes;
using quilbo::testing::Snapshot;

namespace {

class Backup : public quilbo::testing::BackupFixture {
 protected:
  // The backup as its screens run it, without them: its boxes noted in
  // boxes; true when written.
  bool BackUp(const BackupRequest& r) {
    return NoteResult(maintenance::DataBackUp(quilbo::Run().CurrentCID, r), boxes);
  }

  QStringList boxes;
};

}  // namespace

TEST(RecordLine, FieldsAreQuotedAndNumbersPlain) {
  using schema::Kind;
  struct Case {
    QVariant value;
    Kind kind;
    QString text;
  };
  const Case cases[] = {
      {QVariant(), Kind::Text, ""},
      {QVariant(), Kind::Amount, ""},
      {QVariant(qlonglong(0)), Kind::Amount, "0"},
      {QVariant(qlonglong(15000000)), Kind::Amount, "1500"},
      {QVariant(qlonglong(12345000)), Kind::Amount, "1234.5"},
      {QVariant(qlonglong(-122500)), Kind::Amount, "-12.25"},
      {QVariant(qlonglong(68000)), Kind::Rate, "6.8"},
      {QVariant(qlonglong(7)), Kind::Integer, "7"},
      {QVariant(QStringLiteral("2024/04/01")), Kind::Date, "2024/04/01"},
      {QVariant(QStringLiteral(" a, b ")), Kind::Text, " a, b "},
  };
  for (const Case& c : cases) EXPECT_EQ(maintenance::FieldText(c.value, c.kind), c.text) << c.text.toStdString();
  EXPECT_EQ(maintenance::RecordLine({"01", "a,b", "", " c "}), QStringLiteral("\"01\",\"a,b\",\"\",\" c \"\r\n"));
  EXPECT_TRUE(maintenance::FieldProblem(QStringLiteral("现金, 银行")).isEmpty());
  // A double quote inside a value becomes the full-width quote; nothing else
  // changes.
  EXPECT_TRUE(maintenance::FieldProblem(QStringLiteral("say \"hi\"")).isEmpty());
  EXPECT_EQ(maintenance::RecordLine({"say \"hi\"", "\""}), QStringLiteral("\"say ＂hi＂\",\"＂\"\r\n"));
  EXPECT_TRUE(maintenance::FieldProblem(QStringLiteral("a😀")).contains(QStringLiteral("😀")));
}

TEST(BackupFolderName, ASetNameNeverLeavesItsBaseFolder) {
  const std::pair<QString, QString> cases[] = {
      {"家庭账簿", "家庭账簿"}, {"../evil", ".._evil"}, {"..", "__"},     {".", "_"},
      {"", "_"},                {"  ", "_"},            {"a/b\\c", "a_b_c"}, {"tab\tname", "tab_name"},
      {"a..b", "a..b"},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(maintenance::SafeFolderName(name), safe) << name.toStdString();
  EXPECT_EQ(maintenance::AutomaticBackupFolder("/app/", BackupFolder::Temp, ".."), "/app/Temp/__/");
  EXPECT_EQ(maintenance::AutomaticBackupFolder("/app/", BackupFolder::Data, "零售业"), "/app/Data/零售业/");
}

TEST_F(Backup, YearEndCopyWritesTheCurrentYearOnlyAndNoNotice) {
  BackupRequest r = Exit();
  r.folder = BackupFolder::Temp;
  r.rows = BackupRows::CurrentYear;
  r.showNotice = false;
  ASSERT_TRUE(BackUp(r));
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(QStringList(Snapshot(t.folder() + QStringLiteral("Temp/set_01/")).keys()), QStringList{"QUILBO.SET"} + FileNames(1, 11));
  EXPECT_FALSE(QDir(t.folder() + QStringLiteral("Data")).exists());
}

TEST_F(Backup, ADoubleQuoteIsWrittenAsTheFullWidthQuote) {
  // The pattern and description screens accept a double quote; the backup
  // (also the one at exit) must not fail on it forever.
  t.connection().exec("INSERT INTO T_TEKIYO VALUES ('01', '001', ?)", {QStringLiteral("引号\"内容\"")});
  ASSERT_TRUE(BackUp(Exit()));
  EXPECT_EQ(ReadBytes(DataFolder() + QStringLiteral("T_010.txt")),
            QByteArray("\"01\",\"001\",\"") + QByteArray::fromHex("d2fdbac5a3a2c4dac8dda3a2") + "\"\r\n");
}

namespace {

// Records of a written file whose field (0-based) starts with "M": the
// markers another program committed.
int Markers(const QString& path, const char* table, int fields, int field) {
  int count = 0;
  maintenance::ReadRecordFile(path, maintenance::FormatOf(schema::Require(QString::fromLatin1(table)), fields),
                              [&](const QStringList& f, qint64) {
                                if (f[field].startsWith(u'M')) ++count;
                                return QString();
                              });
  return count;
}

}  // namespace

TEST_F(Backup, EveryWrittenSetHoldsOneStateOfTheBooks) {
  // Another program commits one marker into the chart, the journal lines
  // and the descriptions at a time, after every table a writer has written.
  quilbo::testing::OtherProgram other(t.databasePath(), quilbo::testing::OtherProgram::Holds::Nothing);
  ASSERT_TRUE(other.isOpen());
  int marker = 0;
  auto commitMarker = [&] {
    ++marker;
    const QByteArray m = "M" + QByteArray::number(marker);
    const int begun = other.run("BEGIN IMMEDIATE; INSERT INTO T_KANJO (KOCODE) VALUES ('" + m +
                                "'); INSERT INTO T_SI_MEISAI (CID, DENCODE, DENMENO) VALUES ('01', '" + m +
                                "', '1'); INSERT INTO T_TEKIYO VALUES ('01', '" + m + "', 'x');");
    if (begun != SQLITE_OK || other.run("COMMIT") != SQLITE_OK) other.run("ROLLBACK");
  };
  commitMarker();

  struct Case {
    const char* writer;
    std::function<bool()> write;
    QString folder;
  };
  QTemporaryDir scratch;
  const Case cases[] = {
      {"backup", [&] { return BackUp([&] {
          BackupRequest r = Exit();
          r.folder = BackupFolder::Chosen;
          r.chosenFolder = scratch.filePath("backup") + "/";
          return r;
        }()); }, scratch.filePath("backup") + "/"},
      {"exit backup", [&] { return BackUp(Exit()); }, DataFolder()},
      {"exchange export", [&] {
         QDir().mkpath(scratch.filePath("exchange"));
         return NoteResult(
             maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, scratch.filePath("exchange") + "/"), boxes);
       }, scratch.filePath("exchange") + "/"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    maintenance::SetTableWrittenHook([&](const QString&) { commitMarker(); });
    const bool written = c.write();
    maintenance::SetTableWrittenHook({});
    ASSERT_TRUE(written) << c.writer << boxes.join("\n").toStdString();
    // The set holds the markers of one state: as many in each of the three
    // files, and what a restore loads is what was checked.
    const int chart = Markers(c.folder + "T_001.txt", "T_KANJO", 24, 0);
    EXPECT_GE(chart, 1) << c.writer;
    EXPECT_EQ(Markers(c.folder + "T_004.txt", "T_SI_MEISAI", 31, 0), chart) << c.writer;
    EXPECT_EQ(Markers(c.folder + "T_010.txt", "T_TEKIYO", 3, 1), chart) << c.writer;
    // The other program's work goes on once the set is read.
    const int before = marker;
    commitMarker();
    EXPECT_EQ(t.connection().scalar("SELECT COUNT(*) FROM T_TEKIYO WHERE TEKINO = ?", {QStringLiteral("M%1").arg(before + 1)}).toInt(), 1)
        << c.writer;
  }
}

// The backup writes the set it is told, whatever set the run state names:
// its rows, its record and, for the current year's copy, its own folder.
TEST_F(Backup, WritesTheSetItIsTold) {
  quilbo::Run().CurrentCID = QStringLiteral("02");
  ASSERT_TRUE(NoteResult(maintenance::DataBackUp(QStringLiteral("01"), Exit()), boxes))
      << boxes.join(" | ").toStdString();
  EXPECT_EQ(Snapshot(DataFolder()).value("T_008.txt"), ReadBytes(QStringLiteral(QUILBO_GOLDEN_DIR "/T_008.txt")));
  const std::optional<maintenance::SetRecord> record =
      maintenance::ReadSetRecord(DataFolder(), maintenance::FolderRecordName());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->cid, QStringLiteral("01"));

  BackupRequest temp = Exit();
  temp.folder = BackupFolder::Temp;
  temp.rows = BackupRows::CurrentYear;
  ASSERT_TRUE(NoteResult(maintenance::DataBackUp(QStringLiteral("01"), temp), boxes))
      << boxes.join(" | ").toStdString();
  EXPECT_EQ(Snapshot(maintenance::CurrentYearFolder(t.folder(), QStringLiteral("01"))).value("T_008.txt"),
            ReadBytes(QStringLiteral(QUILBO_GOLDEN_DIR "/T_008.txt")));
}
