#pragma once
// The strict reader of record-line files: the backup files, the month files
// and the edition-exchange files. A record is one line: every field between
// double quotes (an unquoted field is read up to the next comma or line end),
// commas between the fields, CR LF after the last one, GBK text.
//
// Nothing of a damaged file slips through: a record with another number of
// fields, a quote left open, anything but a comma or the line end after a
// closing quote, a line end other than CR LF, bytes that are not GBK, a
// date, month or number column holding something else, and a last record
// cut off before its line end are all faults. A fault names the file, the
// line and the reason, so the user can find it.
//
// The reader streams: it holds one record at a time, never the file.
//
// Typical use, checking every record of a file before anything is written:
//
//   RecordFormat f = FormatOf(schema::Require(u"T_SI_MEISAI"), 31);
//   ReadRecordFile(path, f, [&](const QStringList& fields, qint64 line) {
//     return fields[2] == cid ? QString() : QStringLiteral("不是本账套的数据。");
//   });  // throws RecordFileError
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

#include "ledger/schema.h"
#include "platform/db/result.h"

namespace quilbo::maintenance {

// The most bytes a field may have. No stored value comes near it: a longer
// one means a damaged file (or not a record file at all), and reading on
// would only grow memory, so the reader refuses it ("字段过长。") and the
// writers refuse to write one.
inline constexpr qsizetype kMaxFieldBytes = 64 * 1024;

// What a field must hold beyond being valid text.
enum class FieldKind {
  Text,    // anything
  Date,    // empty or 'yyyy/mm/dd', a real date
  Month,   // empty or 'yyyy/mm' (month 00 to 12; 00 is the opening month)
  Number,  // empty or a plain number ("0", "1500", "-12.25")
  Amount,  // a Number within +-Money::totalLimit(), the widest range a stored amount may have
  SingleAmount,  // a Number within +-Money::amountLimit(): a journal line's, a day's or an opening amount
};

struct RecordFormat {
  int fieldCount = 0;
  std::vector<FieldKind> kinds;  // per field; missing entries are Text
};

// The format of a table's first fieldCount columns, by the registry's kinds;
// the amounts of a table of single amounts (ledger::HoldsSingleAmounts) are
// SingleAmount, every other amount Amount.
RecordFormat FormatOf(const schema::Table& table, int fieldCount);

// A fault of a record file: a Failure of the program's own whose text is
// message(), with the file, the line and the reason kept apart.
class RecordFileError : public Failure {
 public:
  RecordFileError(QString file, qint64 line, QString reason);
  const QString& file() const { return file_; }  // the file's name, without its folder
  qint64 line() const { return line_; }          // 1-based; 0 when the file as a whole failed
  const QString& reason() const { return reason_; }
  // "文件“T_004.txt”第 12 行：…" (or "文件“T_004.txt”：…" without a line).
  const QString& message() const { return text(); }

 private:
  QString file_;
  qint64 line_;
  QString reason_;
};

// The checksum of a file as it is read: what was checked is what is loaded.
struct FileSum {
  QByteArray expected;  // hex SHA-256 the file's bytes must have; empty: any
  QString reason;       // the fault named when they do not (ChangedSinceCheck when empty)
  QByteArray read;      // filled at the end of the file: the hex SHA-256 of every byte read
};

// "文件在检查之后被改动…": a file that no longer holds the bytes checked.
QString ChangedSinceCheck();

class RecordFileReader {
 public:
  // Opens the file; throws RecordFileError when it cannot be read. With sum,
  // every byte read is summed; at the end of the file the sum is filled in
  // and, when one is expected, a difference is a fault of the file (next
  // throws instead of returning false).
  RecordFileReader(const QString& path, RecordFormat format, FileSum* sum = nullptr);
  RecordFileReader(const RecordFileReader&) = delete;
  RecordFileReader& operator=(const RecordFileReader&) = delete;

  // Reads the next record into fields (0-based, exactly fieldCount values);
  // false at the end of the file. Throws RecordFileError on a fault.
  bool next(QStringList& fields);
  // The line of the record last read (1-based).
  qint64 line() const { return recordLine_; }
  // A fault of the record last read, found by the caller.
  [[noreturn]] void reject(const QString& reason) const;

 private:
  int get();   // next byte, -1 at the end
  int peek();
  bool fill();
  [[noreturn]] void fail(const QString& reason) const;
  QString decodeField(const QByteArray& bytes, int index);
  void checkKind(const QString& value, int index) const;

  QString name_;
  RecordFormat format_;
  QFile file_;
  QByteArray buffer_;
  qsizetype pos_ = 0;
  bool eof_ = false;
  qint64 lineNo_ = 1;       // line of the byte about to be read
  qint64 recordLine_ = 0;
  QByteArray field_;
  QStringDecoder decoder_;
  FileSum* sum_;
  QCryptographicHash hash_{QCryptographicHash::Sha256};
};

// A check of one complete record: the empty text when it is fine, else the
// reason it is refused.
using RecordCheck = std::function<QString(const QStringList& fields, qint64 line)>;

// Reads every record of a file through the check; returns the number of
// records. Throws RecordFileError for the first fault of the file or the
// first record the check refuses. sum as for RecordFileReader.
qint64 ReadRecordFile(const QString& path, const RecordFormat& format, const RecordCheck& check = {},
                      FileSum* sum = nullptr);

// Reads the rest of a file through (records it holds after the ones its
// reader needed), so that its sum is checked.
void ReadToEnd(RecordFileReader& reader);

}  // namespace quilbo::maintenance
