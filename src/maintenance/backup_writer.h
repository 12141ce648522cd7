#pragma once
// The backup writer: the current set's rows of every table in the backup
// catalogue T_BACKUP, one GBK text file per catalogue row, in the
// record-line format (every value in double quotes, commas between, CR LF
// after the last; no header).
//
// Callers and their modes:
//   exit of the main window   Data folder, all 23 rows, notice shown
//   backup screen             the folder the user picked, all 23, notice
//                             (the screen shows its file picker first; a
//                             cancelled picker writes nothing and counts as
//                             success without calling this)
//   previous-year switch      Temp folder, rows 1-11, no notice
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "ledger/schema.h"
#include "maintenance/file_set.h"
#include "platform/db/result.h"

class QFile;

namespace quilbo::db {
class Connection;
class Reader;
class ReadSnapshot;
}
namespace quilbo::text {
class GbkEncoder;
}

namespace quilbo::maintenance {

// Where the files go.
enum class BackupFolder {
  Data,    // AppFolder/Data/<set name>/ (the automatic backup at exit)
  Temp,    // CurrentYearFolder (the copy of the current year while the previous one is loaded)
  Chosen,  // a folder the user picked (chosenFolder)
};

// Which catalogue rows are written.
enum class BackupRows {
  CurrentYear,  // rows 1 to 11: the current fiscal year only
  All,          // all 23 rows: the current year and the archived previous year
};

struct BackupRequest {
  BackupFolder folder = BackupFolder::Data;
  QString chosenFolder;  // BackupFolder::Chosen only
  QString appFolder;     // Data/Temp: the program folder; empty = Run().AppFolder
  QString setName;       // the set list's text (the screens fill it in); empty: the
                         // books record's name in the set record
  BackupRows rows = BackupRows::All;
  bool showNotice = true;  // the screen shows "数据备份成功！" at the end
  // Told once the folder is there, before the files are written: the screen
  // shows its hourglass and message from then on.
  std::function<void()> working;
};

// DataBackUp: writes set cid's files and their set record (see file_set.h),
// every table read from one state of the books (db::ReadSnapshot). A failure gives
// the standard error box naming "(DataBackUp)" (or "(write_data_to_text)"
// for a record that cannot be written); a database file another program
// holds gives Result::databaseInUse(). A failed or interrupted backup leaves
// an earlier backup in the folder as it was. Files
// of other names in the folder are left alone. The screens call it through
// DataBackUpOnScreen (runBackUp.h).
Result DataBackUp(const QString& cid, const BackupRequest& request);

// The set's name made usable as one folder name: path separators and control
// characters become '_', and a name of dots only (".", "..") or an empty name
// becomes underscores, so the folder always lies inside its base folder.
QString SafeFolderName(const QString& setName);

// AppFolder/Data/<safe set name>/ or AppFolder/Temp/<safe set name>/, ending
// in '/'.
QString AutomaticBackupFolder(const QString& appFolder, BackupFolder kind, const QString& setName);

// The text of one stored value in a record line: Null as the empty text,
// amounts and rates in plain form ("0", "1500", "1234.5", "-12.25"), whole
// numbers as digits, texts (dates included) unchanged.
QString FieldText(const QVariant& value, schema::Kind kind);

// What a double quote inside a value is written as: the format cannot carry
// the quote itself.
inline constexpr char16_t kFullWidthQuote = u'\uFF02';  // "＂"

// One record line: each field in double quotes, commas between, CR LF. A
// double quote inside a field becomes kFullWidthQuote.
QString RecordLine(const QStringList& fields);

// The SELECT of a catalogue row's table: its first fieldCount columns,
// quoted, with "WHERE CID = ?" when only the current set's rows are read.
QString SelectStatement(const schema::Table& t, int fieldCount, bool currentSetOnly);

// Why a field cannot go into a record line (a character GBK cannot hold);
// empty when it can.
QString FieldProblem(const QString& field);

// The one writer of record lines (backup, month and exchange files): each
// line in GBK, refused before anything of it is written when a reader could
// not take it back (a character GBK cannot hold, a field longer than
// kMaxFieldBytes), the refusal naming the table, the line and the column.
class RecordLineWriter {
 public:
  // fileNoun names the kind of file in a refusal ("备份文件", "导出文件");
  // linesBefore counts the lines the file holds already.
  RecordLineWriter(const schema::Table& t, QFile& file, text::GbkEncoder& encoder, QString fileNoun,
                   qint64 linesBefore = 0);
  // Writes fields (the table's first fields.size() columns, as text) as the
  // next line. Empty when written; otherwise why it was not: a refused
  // field, the message ending "无法写入" + fileNoun + "。", or the failed
  // write.
  QString write(const QStringList& fields);
  // The lines written.
  qint64 lines() const { return lines_; }

 private:
  const schema::Table& t_;
  QFile& file_;
  text::GbkEncoder& encoder_;
  QString fileNoun_;
  qint64 lines_ = 0;
  QString unmappable_;
};

// Every row of r as one record line of its first fieldCount fields (of table
// t) in GBK, streamed to file through RecordLineWriter. Empty when every row was written; otherwise
// why a row could not be: the table, column and value of a character GBK
// cannot hold, the message ending "无法写入" + fileNoun + "。", or the failed
// write.
// written (when given) counts the lines written, going on from its value
// (the line numbers of a refusal too); rowWritten (when given) is
// told of each row once its line is written.
QString WriteRecordLines(db::Reader& r, const schema::Table& t, int fieldCount, QFile& file,
                         text::GbkEncoder& encoder, const QString& fileNoun, qint64* written = nullptr,
                         const std::function<void(const db::Reader&)>& rowWritten = {});

// Tests: told after each table's file of a backup or an exchange export is
// written, before the next table is read, and with the empty name once the
// set's state is taken (its header read), before its first table is read.
// An empty function removes it.
void SetTableWrittenHook(std::function<void(const QString& textName)> hook);
void TableWritten(const QString& textName);

struct CatalogueRow;

// Writes one table's file: the catalogue row's table (t) into its open
// file; gives the lines written. Throws Failure.
using TableFileWriter = std::function<qint64(const CatalogueRow& row, const schema::Table& t, QFile& file)>;

// The one write of a folder of catalogue files, the backup's and the
// exchange export's: one file per catalogue row (rows 1 to 11 only for
// BackupRows::CurrentYear), each written by writeTable, as one file set
// whose record has header as its head (file_set.h: every file complete
// before any takes its name). The caller takes snapshot before it reads
// anything, header included, so every table comes from that one state of
// the books; the snapshot ends once the last table is read, before the
// files take their names. TableWritten is told of the header and of each
// file. Throws Failure; returns the writer's unconfirmed() (file_set.h).
QString WriteCatalogueFiles(db::Connection& c, db::ReadSnapshot& snapshot, const QString& folder, SetRecord header,
                         BackupRows rows, const TableFileWriter& writeTable);

// The head of a set record for set cid: kind, set id, setName (the books
// record's name when empty), the fiscal year of its books record, now.
// Throws Failure.
SetRecord CurrentSetHeader(const QString& cid, SetKind kind, const QString& setName = {});

// AppFolder/Temp/set_<set id>/: where the current year waits while the
// previous one is switched in. Named after the set id, which no other set
// shares (two set names can map to one folder name).
QString CurrentYearFolder(const QString& appFolder, const QString& cid);

// After a restore or an exchange import replaced the set's books (once its
// commit is done): the current year's copy a switch left in
// CurrentYearFolder belongs to books that are gone, and is removed so that
// nothing can put it back over them. False when it stays (no program
// folder, or a file that cannot be removed); the load took the stored
// switch out with it, so no return uses the copy, and the next switch
// writes a new one.
bool RemoveCurrentYearCopy(const QString& appFolder, const QString& cid);

}  // namespace quilbo::maintenance
