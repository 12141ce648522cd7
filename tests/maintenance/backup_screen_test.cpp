// The backup as the screens run it: the exit's backup with its notice and
// working label, refusals shown in their boxes, and a file another program
// holds asked about.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <functional>

#include <sqlite3.h>

#include "backup_fixture.h"
#include "fixtures/other_program.h"
#include "folder_files.h"
#include "maintenance/screens/runBackUp.h"
#include "maintenance/screens/runConverter.h"
#include "screen_platform/ui/messages.h"

using namespace quilbo;
using maintenance::BackupFolder;
using maintenance::BackupRequest;
using maintenance::BackupRows;
using quilbo::testing::FileNames;
using quilbo::testing::ReadBytes;
using quilbo::testing::Snapshot;

namespace {

class Backup : public quilbo::testing::BackupFixture {
 protected:
  // The backup as the exit of the main window runs it, with its message.
  bool BackUp(const BackupRequest& r) { return maintenance::DataBackUpOnScreen(r, nullptr, &label); }

  QLabel label{QStringLiteral("数 据 备 份 中 ！！")};
};

}  // namespace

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
