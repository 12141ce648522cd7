#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QTemporaryDir>
#include <functional>

#include "maintenance/backup_writer.h"
#include "maintenance/screens/runBackUp.h"
#include "fixtures/other_program.h"
#include "fixtures/test_database.h"
#include "folder_files.h"
#include "maintenance/record_file.h"
#include "maintenance/screens/runConverter.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/ui/messages.h"

using namespace quilbo;
using maintenance::BackupFolder;
using maintenance::BackupRequest;
using maintenance::BackupRows;
using quilbo::testing::FileNames;
using quilbo::testing::ReadBytes;
using quilbo::testing::Snapshot;
using quilbo::testing::TestDatabase;

namespace {

class Backup : public ::testing::Test {
 protected:
  void SetUp() override {
    quilbo::Run().CurrentCID = QStringLiteral("01");
    // The set's part of the chart: amounts, a rate, a text with commas and
    // blanks, the euro sign (0x80 in code page 936) and empty texts; and a
    // row of another set, which stays out of the file.
    auto& c = t.connection();
    const QString sql = QStringLiteral("INSERT INTO T_KISYUZAN VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    c.exec(sql, {"01", "004", "100", "现金", qlonglong(12345000), 1, "Y", "", "N", "", qlonglong(0)});
    c.exec(sql, {"01", "005", "101", "银行, 存款  往来", qlonglong(-122500), 2, "Y", "004", "Y", "1", qlonglong(68000)});
    c.exec(sql, {"01", "010", "", "外币€账户", qlonglong(0), 0, "N", "", "", "", qlonglong(0)});
    c.exec(sql, {"02", "004", "100", "其他账套", qlonglong(1), 1, "Y", "", "N", "", qlonglong(0)});
  }

  BackupRequest Exit() {
    BackupRequest r;
    r.folder = BackupFolder::Data;
    r.appFolder = t.folder();
    r.setName = QStringLiteral("家庭账簿");
    r.rows = BackupRows::All;
    r.showNotice = true;
    return r;
  }
  // The backup as the exit of the main window runs it, with its message.
  bool BackUp(const BackupRequest& r) { return maintenance::DataBackUpOnScreen(r, nullptr, &label); }
  QString DataFolder() const { return t.folder() + QStringLiteral("Data/家庭账簿/"); }

  TestDatabase t;
  QLabel label{QStringLiteral("数 据 备 份 中 ！！")};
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

TEST_F(Backup, ExitBackupWritesAllTwentyThreeFilesByteForByte) {
  bool labelShownAtNotice = false;
  ui::MessageRecorder boxes;
  ui::Presenter recorder = ui::SetPresenter([&](const ui::MessageRequest& r) {
    labelShownAtNotice = !label.isHidden();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    return recorder(r);
  });

  ASSERT_TRUE(BackUp(Exit()));
  ui::SetPresenter(recorder);

  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("数据备份成功！"));
  EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Information);
  EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
  // The files are written by then: the working label is gone before the notice.
  EXPECT_FALSE(labelShownAtNotice);
  EXPECT_TRUE(label.isHidden());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Data/<set name>/ holds exactly T_001.txt to T_023.txt and their record.
  const auto files = Snapshot(DataFolder());
  EXPECT_EQ(QStringList(files.keys()), QStringList{"QUILBO.SET"} + FileNames(1, 23));
  // The golden file: GBK, quotes, commas and blanks kept, CR LF.
  EXPECT_EQ(files.value("T_008.txt"), ReadBytes(QStringLiteral(QUILBO_GOLDEN_DIR "/T_008.txt")));
  // The set's books record as shipped: 27 fields, Chinese in GBK.
  EXPECT_EQ(files.value("T_002.txt"),
            QByteArray::fromHex("223031222c22bcd2cda5d5cbb2be222c22bcd2cda5d5cbb2be222c22222c22222c22222c22222c22222c22222c22222c"
                                "22222c22222c2230222c22323030302f30312f3031222c22323030302f31322f3331222c2230222c22222c2230222c22"
                                "31222c2232303030c4ea3031d4c23031c8d5222c2232303030c4ea3132d4c23331c8d5222c22323030302f3031222c22"
                                "222c2230222c22323030312f30332f3331222c22303034222c2230220d0a"));
  // A table without rows of the set gives an empty file.
  ASSERT_TRUE(files.contains("T_014.txt"));
  EXPECT_EQ(files.value("T_014.txt"), QByteArray());
}

TEST_F(Backup, YearEndCopyWritesTheCurrentYearOnlyAndNoNotice) {
  ui::MessageRecorder boxes;
  BackupRequest r = Exit();
  r.folder = BackupFolder::Temp;
  r.rows = BackupRows::CurrentYear;
  r.showNotice = false;
  ASSERT_TRUE(BackUp(r));
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(QStringList(Snapshot(t.folder() + QStringLiteral("Temp/set_01/")).keys()), QStringList{"QUILBO.SET"} + FileNames(1, 11));
  EXPECT_FALSE(QDir(t.folder() + QStringLiteral("Data")).exists());
}

TEST_F(Backup, ARefusedRecordLeavesTheEarlierBackupAsItWas) {
  ASSERT_TRUE([&] {
    ui::MessageRecorder quiet;
    return BackUp(Exit());
  }());
  // Other files of the folder are left alone by every backup.
  {
    QFile own(DataFolder() + QStringLiteral("readme.txt"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mine");
  }
  const auto before = Snapshot(DataFolder());

  struct Case {
    const char* description;
    const char* expectedInBox;
  };
  const Case cases[] = {
      {"表情😀", "😀"},                 // GBK cannot hold it: reported, not written as '?'
      {"欧元€和𠀀", "𠀀"},               // only the character GBK lacks is named
  };
  for (const Case& c : cases) {
    t.connection().exec("DELETE FROM T_TEKIYO");
    t.connection().exec("INSERT INTO T_TEKIYO VALUES ('01', '001', ?)", {QString::fromUtf8(c.description)});
    ui::MessageRecorder boxes;
    EXPECT_FALSE(BackUp(Exit())) << c.description;
    ASSERT_EQ(boxes.seen().size(), 1u) << c.description;
    const QString text = boxes.seen()[0].text;
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.expectedInBox))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("T_TEKIYO"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("(write_data_to_text)"))) << text.toStdString();
    EXPECT_TRUE(label.isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // No file replaced, none half-written, no temporary file left behind.
    EXPECT_EQ(Snapshot(DataFolder()), before) << c.description;
  }
}

TEST_F(Backup, UnsafeOrUnusableFolderNames) {
  // A set name with separators stays one folder under Data.
  BackupRequest r = Exit();
  r.setName = QStringLiteral("../../escape");
  {
    ui::MessageRecorder quiet;
    ASSERT_TRUE(BackUp(r));
  }
  EXPECT_EQ(Snapshot(t.folder() + QStringLiteral("Data/.._.._escape/")).size(), 24);
  EXPECT_FALSE(QDir(t.folder() + QStringLiteral("escape")).exists());
  EXPECT_FALSE(QDir(QDir(t.folder()).absoluteFilePath(QStringLiteral("../escape"))).exists());

  // A folder that cannot be made: the standard error box naming DataBackUp.
  QFile blocker(t.folder() + QStringLiteral("Temp"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ui::MessageRecorder boxes;
  r.folder = BackupFolder::Temp;
  EXPECT_FALSE(BackUp(r));
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.seen()[0].text.endsWith(QStringLiteral("(DataBackUp)")));
  EXPECT_TRUE(boxes.seen()[0].title.isEmpty());
  EXPECT_TRUE(label.isHidden());
}

TEST_F(Backup, ADoubleQuoteIsWrittenAsTheFullWidthQuote) {
  // The pattern and description screens accept a double quote; the backup
  // (also the one at exit) must not fail on it forever.
  t.connection().exec("INSERT INTO T_TEKIYO VALUES ('01', '001', ?)", {QStringLiteral("引号\"内容\"")});
  ui::MessageRecorder boxes;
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
         return maintenance::ExportEditionOnScreen(scratch.filePath("exchange") + "/");
       }, scratch.filePath("exchange") + "/"},
  };
  for (const Case& c : cases) {
    ui::MessageRecorder boxes;
    maintenance::SetTableWrittenHook([&](const QString&) { commitMarker(); });
    const bool written = c.write();
    maintenance::SetTableWrittenHook({});
    ASSERT_TRUE(written) << c.writer << boxes.texts().join("\n").toStdString();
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

TEST_F(Backup, AFileAnotherProgramHoldsIsAskedAboutAndNothingIsWritten) {
  // Another program holds the file so that nobody may read it (SQLite's
  // exclusive lock): the backup and the export ask to try again.
  QTemporaryDir scratch;
  const QString exchange = scratch.filePath("exchange") + "/";
  QDir().mkpath(exchange);
  struct Case {
    const char* writer;
    std::function<bool()> write;
    QString folder;
  };
  const Case cases[] = {
      {"exit backup", [&] { return BackUp(Exit()); }, DataFolder()},
      {"exchange export", [&] { return maintenance::ExportEditionOnScreen(exchange); }, exchange},
  };
  for (const Case& c : cases) {
    for (const ui::Answer answer : {ui::Answer::Cancel, ui::Answer::Retry}) {
      quilbo::testing::OtherProgram other(t.databasePath(), quilbo::testing::OtherProgram::Holds::Nothing);
      ASSERT_EQ(other.run("BEGIN EXCLUSIVE;"), SQLITE_OK);
      ui::MessageRecorder boxes;
      ui::Presenter recorder = ui::SetPresenter([&](const ui::MessageRequest& r) {
        if (r.buttons == ui::Buttons::RetryCancel) {
          EXPECT_TRUE(r.text.contains(QStringLiteral("正在被其他程序使用"))) << r.text.toStdString();
          // Nothing is written while the question waits.
          EXPECT_TRUE(Snapshot(c.folder).isEmpty()) << c.writer;
          other.run("ROLLBACK");
          (void)recorder(r);
          return answer;
        }
        return recorder(r);
      });
      const bool written = c.write();
      ui::SetPresenter(recorder);
      ASSERT_FALSE(boxes.seen().empty()) << c.writer;
      EXPECT_EQ(boxes.seen()[0].buttons, ui::Buttons::RetryCancel) << c.writer;
      if (answer == ui::Answer::Cancel) {
        EXPECT_FALSE(written) << c.writer;
        EXPECT_EQ(boxes.seen().size(), 1u) << c.writer;
        EXPECT_TRUE(Snapshot(c.folder).isEmpty()) << c.writer;
      } else {
        EXPECT_TRUE(written) << c.writer;
        EXPECT_EQ(Snapshot(c.folder).size(), 24) << c.writer;
        QDir(c.folder).removeRecursively();
        QDir().mkpath(c.folder);
      }
      EXPECT_TRUE(label.isHidden());
      EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
  }
}
