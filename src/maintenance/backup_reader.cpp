#include "maintenance/backup_reader.h"

#include "ledger/books_record.h"
#include "ledger/row_writers.h"
#include "ledger/schema.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/books_record_layout.h"
#include "maintenance/record_file.h"
#include "platform/db/connection.h"
#include "platform/db/file_problem.h"
#include "platform/db/result.h"
#include "platform/text/dates.h"

namespace quilbo::maintenance {

namespace {

const QString kProcedure = QStringLiteral("write_data_to_table");

using books_record::kKimatu;
using books_record::kKisyu;

void RefreshBooksRecord(const QString& cid, const QStringList& f, BooksRecordState* state) {
  const auto kisyu = dates::FromText(f.value(kKisyu));
  const auto kimatu = dates::FromText(f.value(kKimatu));
  if (!kisyu || !kimatu) throw Failure(kOwnError, QStringLiteral("账套信息的期首或期末不是有效的日期。"));
  ledger::RefreshBooksRecordCopy(cid);
  if (state) {
    state->kisyuDate = *kisyu;
    state->kimatuDate = *kimatu;
  }
}

}  // namespace

QString WriterNameFor(int seqNo) {
  static const char* const names[] = {
      "WriteKanjoTable",      "WriteCompanyTable",   "WriteSiwakeTable",     "WriteSiMeisaiTable",
      "WriteDayInputTable",   "WriteSiPatternTable", "WriteDayToranTable",   "WriteKisyuzanTable",
      "WriteHojoKamokuTable", "WriteTekiyoTable",    "WriteTukisimeTable",   "WriteBKanjoTable"};
  if (seqNo == 23) return QStringLiteral("WriteBKesansyoTable");
  if (seqNo > 12 && seqNo < 23) seqNo -= 11;
  if (seqNo < 1 || seqNo > 12) return {};
  return QString::fromLatin1(names[seqNo - 1]);
}

RowWriter RowWriterFor(int seqNo) {
  const ledger::WriterLayout* layout = ledger::FindWriterLayout(WriterNameFor(seqNo));
  if (!layout) return {};
  return [layout](const QStringList& values, const QString& table) { return ledger::WriteRow(*layout, values, table); };
}

Result WriteDataToTable(const QString& cid, const QString& path, const QString& table, int seqNo, int fieldCount,
                        BooksRecordState* state, const QByteArray& checkedSum) {
  // A refused row's box comes before the refusal of the file.
  Result written;
  try {
    if (fieldCount < 1 || fieldCount > kMaxRecordFields)
      throw Failure(kOwnError, QStringLiteral("字段数 %1 无效。").arg(fieldCount));
    const schema::Table& t = schema::Require(table);
    const ledger::WriterLayout* writer = ledger::FindWriterLayout(WriterNameFor(seqNo));
    FileSum sum{checkedSum, {}, {}};
    RecordFileReader reader(path, FormatOf(t, fieldCount), &sum);
    QStringList fields;
    while (reader.next(fields)) {
      if (!writer) continue;
      if (Result r = ledger::WriteRow(*writer, ledger::RowValues(fields), t.name); !r) {
        // A silent writer refuses only a key that already holds a row; the
        // others carry their own box.
        written = r.markPassedOn();
        if (writer->silent) reader.reject(QStringLiteral("与已有的记录重复。"));
        reader.reject(QStringLiteral("记录无法写入表“%1”。").arg(t.name));
      }
      if (seqNo == 2) RefreshBooksRecord(cid, fields, state);
    }
    return {};
  } catch (const Failure& e) {
    // The file held by another program, or one that cannot be written: no
    // fault of this file's records (Result::error says which).
    if (e.isDatabaseFileTrouble()) return Result::error(e, kProcedure);
    // A refused row's box, when one came, then the failure's own.
    return written.addError(e, kProcedure);
  }
}

}  // namespace quilbo::maintenance
