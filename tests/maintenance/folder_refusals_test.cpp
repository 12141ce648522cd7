// What the restore refuses before anything changes: a set record whose
// record count does not fit its file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "fixtures/result_texts.h"
#include "maintenance/backup_writer.h"
#include "maintenance/file_set.h"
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
  return maintenance::RestoreFromFolder(folder, state, q);
}

Result BackUp(const QString& folder) {
  maintenance::BackupRequest request;
  request.folder = maintenance::BackupFolder::Chosen;
  request.chosenFolder = folder;
  request.showNotice = false;
  return maintenance::DataBackUp(request);
}

}  // namespace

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
