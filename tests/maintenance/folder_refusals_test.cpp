// What the restore, the month import and the exchange import refuse before
// anything changes: something other than an ordinary file under a name they
// read, said for what it is, and a set record whose record count does not
// fit its file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "fixtures/result_texts.h"
#include "maintenance/backup_writer.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/file_set.h"
#include "maintenance/month_files.h"
#include "maintenance/restore.h"
#include "month_fixture.h"
#include "platform/core/run_state.h"

namespace quilbo::testing {
namespace {

// The folder's entries, hidden ones included, each with what it is.
QStringList Entries(const QString& folder) {
  QStringList out;
  const QDir dir(folder);
  for (const QFileInfo& i : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name)) {
    QString line = i.fileName();
    if (i.isSymLink()) line += " -> " + i.symLinkTarget();
    else if (i.isDir()) line += "/";
    else if (i.isFile()) line += " " + QString::number(i.size());
    else line += " (special)";
    out << line;
  }
  return out;
}

Result Restore(const QString& folder) {
  maintenance::BooksRecordState state;
  maintenance::RestoreQuestions q;
  q.working = q.waiting = [] {};
  q.replaceBooks = [](const maintenance::FolderContents&) { return true; };
  q.retryWhileInUse = [] { return false; };
  return maintenance::RestoreFromFolder(quilbo::Run().CurrentCID, folder, state, q);
}

Result BackUp(const QString& folder) {
  maintenance::BackupRequest request;
  request.folder = maintenance::BackupFolder::Chosen;
  request.chosenFolder = folder;
  request.showNotice = false;
  return maintenance::DataBackUp(quilbo::Run().CurrentCID, request);
}

}  // namespace

// A folder, a pipe, a link to a device or a link to nothing under a name
// the reader reads: refused before anything is read or changed, the entry
// named for what it is in the words the backup writer uses for it.
TEST_F(MonthFiles, AnEntryThatIsNoOrdinaryFileIsRefusedForWhatItIs) {
  quilbo::Run().NowYearLoaded = true;
  const QString folderReason = QStringLiteral("同名的文件夹（或指向文件夹的链接）已存在。");
  const QString specialReason = QStringLiteral("这不是普通的文件（是设备、管道或类似的特殊文件）。");
  const struct {
    const char* what;
    std::function<bool(const QString& path)> make;
    QString reason;
  } entries[] = {
      {"folder", [](const QString& p) { return QDir().mkpath(p + "/x"); }, folderReason},
      {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, specialReason},
      {"link to /dev/zero", [](const QString& p) { return QFile::link("/dev/zero", p); }, specialReason},
      {"dangling link", [](const QString& p) { return QFile::link(p + ".gone", p); },
       QStringLiteral("这是一个指向不存在的文件的链接。")},
  };
  const QString lines = QStringLiteral("Data51_2024年5月.CSV");
  const struct {
    const char* what;
    std::function<Result(const QString& folder)> write;
    QString name;  // the file replaced
    std::function<Result(const QString& folder)> read;
    QString stop;  // what follows the reason
  } readers[] = {
      {"restore", BackUp, "T_005.txt", Restore, QStringLiteral("\n\n中止数据恢复处理。")},
      {"month import",
       [&](const QString& f) { return maintenance::WriteMonthPair(quilbo::Run().CurrentCID, f, Month("2024年5月")); },
       lines,
       [&](const QString& f) {
         maintenance::MonthImportQuestions q;
         q.working = q.waiting = [] {};
         q.readUnchecked = [](const QString&) { return true; };
         q.retryWhileInUse = [] { return false; };
         return maintenance::ImportMonthFromFolder(quilbo::Run().CurrentCID, f, Month("2024年5月"), q);
       },
       QStringLiteral("\n数据没有恢复。")},
      {"exchange import", [](const QString& f) { return maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, f); },
       "T_005.txt",
       [](const QString& f) {
         maintenance::EditionImportQuestions q;
         q.working = q.waiting = q.resumed = [] {};
         q.readUnchecked = [](const QString&) { return true; };
         q.retryWhileInUse = [] { return false; };
         return maintenance::ImportEditionFromFolder(quilbo::Run().CurrentCID, f, maintenance::CharacterList::Japanese,
                                                     q);
       },
       QStringLiteral("\n\n中止日文版数据导入处理。")},
  };
  for (const auto& r : readers) {
    for (const auto& e : entries) {
      SCOPED_TRACE(std::string(r.what) + ", " + e.what);
      const QString folder = Folder() + QString::fromUtf8(r.what).replace(' ', '-') + "-" +
                             QString::fromUtf8(e.what).replace(' ', '-').replace('/', '-') + "/";
      ASSERT_TRUE(QDir().mkpath(folder));
      ASSERT_TRUE(Reported(r.write(folder)));
      ASSERT_TRUE(QFile::remove(folder + r.name));
      ASSERT_TRUE(e.make(folder + r.name));
      const QString books = Everything();
      const QStringList before = Entries(folder);
      const Result read = r.read(folder);
      EXPECT_TRUE(read.isRefused()) << ResultTexts(read).join(" | ").toStdString();
      EXPECT_EQ(ResultTexts(read).join(" | ").toStdString(),
                (QStringLiteral("文件“%1”：%2").arg(r.name, e.reason) + r.stop).toStdString());
      EXPECT_EQ(Everything(), books);
      EXPECT_EQ(Entries(folder), before);
    }
  }
}

// A backup ended after its record took its name leaves the earlier files it
// has not yet removed under their hidden names. Something other than an
// ordinary file standing under one of them is said for what it is, with the
// name it stands under, and the restore changes nothing.
TEST_F(MonthFiles, AnEntryThatIsNoOrdinaryFileUnderAHiddenNameIsSaidForWhatItIs) {
  quilbo::Run().NowYearLoaded = true;
  const struct {
    const char* what;
    std::function<bool(const QString& path)> make;
    QString reason;
  } entries[] = {
      {"folder", [](const QString& p) { return QDir().mkpath(p + "/x"); },
       QStringLiteral("同名的文件夹（或指向文件夹的链接）已存在。")},
      {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
       QStringLiteral("这不是普通的文件（是设备、管道或类似的特殊文件）。")},
      {"dangling link", [](const QString& p) { return QFile::link(p + ".gone", p); },
       QStringLiteral("这是一个指向不存在的文件的链接。")},
  };
  // Steps of a backup of 23 files: the journal, 24 moves aside, 24
  // renames (the record last, step 49), then the removals of what was
  // moved aside, the record's first: step 59 would remove T_009.txt's.
  constexpr int kRemovalOfT009 = 59;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.what);
    const QString folder = Folder() + "ended-" + QString::fromUtf8(e.what).replace(' ', '-') + "/";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(Reported(BackUp(folder)));
    const pid_t child = ::fork();
    if (child == 0) {
      maintenance::SetWriterStepHook([](int step) {
        if (step == kRemovalOfT009) ::_exit(0);
        return true;
      });
      static_cast<void>(BackUp(folder));
      ::_exit(1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QString hidden = folder + ".T_023.txt.quilbo-old";
    ASSERT_TRUE(QFile::remove(hidden));
    ASSERT_TRUE(e.make(hidden));
    const QString books = Everything();
    const QStringList before = Entries(folder);
    const Result read = Restore(folder);
    EXPECT_TRUE(read.isRefused());
    const QString text = ResultTexts(read).join(" | ");
    EXPECT_TRUE(text.contains(QStringLiteral("但原有的文件“T_023.txt”应在的隐藏文件“.T_023.txt.quilbo-old”"
                                             "不是这次写入移开的文件：%1无法确定哪些文件是原有的。文件夹没有改动。")
                                  .arg(e.reason)))
        << text.toStdString();
    EXPECT_EQ(Everything(), books);
    EXPECT_EQ(Entries(folder), before);
  }
}

// A set record whose line for a file gives a record count other than the
// file holds (its checksum still the file's) is refused by the restore for
// that count, the books and the folder as they were.
TEST_F(MonthFiles, ARecordCountOtherThanTheFileHoldsIsRefusedByTheRestore) {
  quilbo::Run().NowYearLoaded = true;
  const QString folder = Folder() + "counted/";
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(Reported(BackUp(folder)));
  const QString recordPath = folder + maintenance::FolderRecordName();
  const std::optional<maintenance::SetRecord> record = maintenance::ReadSetRecord(folder, maintenance::FolderRecordName());
  ASSERT_TRUE(record);
  // The first file with records.
  const maintenance::SetRecord::File* lines = nullptr;
  for (const maintenance::SetRecord::File& f : record->files)
    if (!lines && f.records > 0) lines = &f;
  ASSERT_NE(lines, nullptr);
  const QByteArray name = lines->name.toUtf8();
  ChangeTheDays(false);
  for (const qint64 count : {lines->records + 1, lines->records - 1}) {
    SCOPED_TRACE(count);
    QByteArray text = ReadBytes(recordPath);
    const QByteArray was = "file\t" + name + "\t" + QByteArray::number(lines->records) + "\t" + lines->sha256 + "\r\n";
    ASSERT_TRUE(text.contains(was));
    text.replace(was, "file\t" + name + "\t" + QByteArray::number(count) + "\t" + lines->sha256 + "\r\n");
    const QByteArray original = ReadBytes(recordPath);
    WriteBytes(recordPath, text);
    const QString books = Everything();
    const QStringList before = Entries(folder);
    const Result read = Restore(folder);
    EXPECT_TRUE(read.isRefused()) << ResultTexts(read).join(" | ").toStdString();
    EXPECT_EQ(ResultTexts(read).join(" | ").toStdString(),
              QStringLiteral("文件“%1”：文件有 %2 条记录，文件记录中为 %3 条。\n\n中止数据恢复处理。")
                  .arg(lines->name)
                  .arg(lines->records)
                  .arg(count)
                  .toStdString());
    EXPECT_EQ(Everything(), books);
    EXPECT_EQ(Entries(folder), before);
    WriteBytes(recordPath, original);
  }
}

}  // namespace quilbo::testing
