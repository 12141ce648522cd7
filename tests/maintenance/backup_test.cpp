#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>

#include "maintenance/screens/runBackUp.h"
#include "fixtures/test_database.h"
#include "folder_files.h"
#include "maintenance/DataBackUp.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/ui/messages.h"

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
