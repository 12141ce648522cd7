// The checks a restore makes of a backup folder before anything changes, at
// their edges: a set record naming more files than a backup holds or that is
// no file at all, and voucher days just inside and just past the books
// record's year.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "folder_files.h"
#include "maintenance/file_set.h"
#include "maintenance/record_file.h"
#include "maintenance/restore.h"
#include "restore_fixture.h"

using namespace quilbo;
using quilbo::testing::BackUpTo;
using quilbo::testing::ReadBytes;

namespace {

class FolderChecks : public ::testing::Test, public quilbo::testing::RestoreFixture {
 protected:
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // The reason the folder is refused for, or the empty text when it is read.
  static QString Refusal(const std::function<void()>& read) {
    try {
      read();
      return {};
    } catch (const maintenance::RecordFileError& e) {
      return e.message();
    }
  }
};

}  // namespace

// A record naming a 24th file, present and as recorded, beside the 23 of a
// backup: the folder is not one backup's files.
TEST_F(FolderChecks, ARecordNamingOneFileMoreThanABackupHoldsIsRefused) {
  const QString dir = folder("24");
  ASSERT_TRUE(BackUpTo(dir));
  ASSERT_TRUE(QFile::copy(dir + "T_001.txt", dir + "T_024.txt"));
  QByteArray record = ReadBytes(dir + maintenance::FolderRecordName());
  const qsizetype first = record.indexOf("file\tT_001.txt\t");
  ASSERT_GE(first, 0);
  QByteArray extra = record.mid(first, record.indexOf("\r\n", first) + 2 - first);
  extra.replace("T_001.txt", "T_024.txt");
  ASSERT_TRUE(record.contains("end\t23\r\n"));
  record.replace("end\t23\r\n", extra + "end\t24\r\n");
  Write(dir + maintenance::FolderRecordName(), record);

  const QString why =
      Refusal([&] { maintenance::ReadFolderContents(dir, maintenance::SetKind::Backup, 23); });
  EXPECT_TRUE(why.contains(QStringLiteral("文件记录中的文件多于应有的 23 个"))) << why.toStdString();
}

// The strict read takes a voucher day up to the input end day after the
// fiscal end (2001/03/31 for the year 2000) and refuses the day after it.
TEST_F(FolderChecks, AVoucherDayPastTheYearIsRefusedByTheStrictRead) {
  const QString good = folder("good");
  ASSERT_TRUE(BackUpTo(good));
  QFile::remove(good + maintenance::FolderRecordName());
  const QByteArray vouchers = ReadBytes(good + "T_003.txt");
  ASSERT_TRUE(vouchers.contains("\"2000/01/15\""));
  const struct {
    const char* day;
    bool refused;
  } cases[] = {{"2001/03/31", false}, {"2001/04/01", true}, {"2000/12/31", false}, {"2099/01/01", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    const QString dir = folder(QString::fromLatin1(c.day).replace('/', '-'));
    for (const QString& name : quilbo::testing::FileNames(1, 23)) Write(dir + name, ReadBytes(good + name));
    QByteArray changed = vouchers;
    changed.replace("\"2000/01/15\"", QByteArray("\"") + c.day + "\"");
    Write(dir + "T_003.txt", changed);
    const QString why = Refusal([&] { maintenance::CheckBackupFolder(quilbo::Run().CurrentCID, dir, 23); });
    if (c.refused)
      EXPECT_TRUE(why.startsWith(QStringLiteral("文件“T_003.txt”第 1 行：日期 %1 不在账套信息的会计年度（2000/01/01～2001/03/31）内")
                                     .arg(QString::fromLatin1(c.day))))
          << why.toStdString();
    else
      EXPECT_TRUE(why.isEmpty()) << why.toStdString();
  }
}

// A set record that is not an ordinary file is named for what it is, with
// what to do, and never opened (a pipe would never answer).
TEST_F(FolderChecks, ASetRecordThatIsNotAFileIsNamedForWhatItIs) {
  const QString elsewhere = folder("elsewhere");
  QDir().mkpath(elsewhere);
  const struct {
    const char* what;
    std::function<bool(const QString& path)> make;
    const char* reason;
  } cases[] = {
      {"a folder", [](const QString& p) { return QDir().mkpath(p); }, "这是一个文件夹"},
      {"a link to a folder", [&](const QString& p) { return QFile::link(elsewhere, p); }, "这是一个文件夹"},
      {"a link to a device", [](const QString& p) { return QFile::link("/dev/null", p); }, "这不是普通的文件"},
      {"a pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, "这不是普通的文件"},
  };
  const QString good = folder("good");
  ASSERT_TRUE(BackUpTo(good));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString dir = folder(QString::fromUtf8(c.what).replace(' ', '-'));
    for (const QString& name : quilbo::testing::FileNames(1, 23)) Write(dir + name, ReadBytes(good + name));
    ASSERT_TRUE(c.make(dir + maintenance::FolderRecordName()));
    const QString why = Refusal([&] { maintenance::ReadFolderContents(dir, maintenance::SetKind::Backup, 23); });
    EXPECT_TRUE(why.startsWith(QStringLiteral("文件“QUILBO.SET”：") + QString::fromUtf8(c.reason))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("请把它移走或改名后再试"))) << why.toStdString();
  }
}

// A record whose end line counts more files than it lists was cut short:
// refused as incomplete, whatever the files it lists hold.
TEST_F(FolderChecks, ARecordCountingMoreFilesThanItListsIsIncomplete) {
  const QString dir = folder("short");
  ASSERT_TRUE(BackUpTo(dir));
  QByteArray record = ReadBytes(dir + maintenance::FolderRecordName());
  ASSERT_TRUE(record.contains("end\t23\r\n"));
  record.replace("end\t23\r\n", "end\t24\r\n");
  Write(dir + maintenance::FolderRecordName(), record);
  const QString why =
      Refusal([&] { maintenance::ReadFolderContents(dir, maintenance::SetKind::Backup, 23); });
  EXPECT_TRUE(why.contains(QStringLiteral("文件记录不完整"))) << why.toStdString();
}
