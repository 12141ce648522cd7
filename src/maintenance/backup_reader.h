#pragma once
// The backup-file reader: reads one record-line file and writes each record
// through the row writer the catalogue chooses, into the table the caller
// names. Opens no transaction: the caller's covers every file of a restore,
// and rolls back when one fails.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/db/result.h"

namespace quilbo::maintenance {

// The row writer of a catalogue SEQNO (rows n and n + 11 share one for n from
// 2 to 11; 1, 12 and 23 have their own); an empty function outside 1 to 23.
using RowWriter = std::function<Result(const QStringList& values, const QString& table)>;
RowWriter RowWriterFor(int seqNo);
// The member name of that writer ("WriteSiMeisaiTable"), or the empty text.
QString WriterNameFor(int seqNo);

// What reading a books record (file T_002 into T_COMP_MAIN) leaves behind.
// The run state and the announcement of the changed record wait for the
// caller's commit (ledger::BooksChange).
struct BooksRecordState {
  QDate kisyuDate;   // fiscal-year start of the last books record read
  QDate kimatuDate;  // its fiscal-year end
};

// write_data_to_table: reads the file strictly (see record_file.h) and
// writes every record; after the books record of SEQNO 2 it refreshes set
// cid's WK_COMPANY and, through state, the dates.
// An empty file writes nothing. Succeeds when every record was written; a
// fault of the file, a refused record or a database error gives the standard
// error box naming "(write_data_to_table)" (the message names the file, the
// line and the reason), after the box of a row writer that refused a record
// (marked passed on). With checkedSum (hex SHA-256), a file not holding those bytes
// fails as a fault of the file once it is read (the caller rolls back).
Result WriteDataToTable(const QString& cid, const QString& path, const QString& table, int seqNo, int fieldCount,
                        BooksRecordState* state = nullptr, const QByteArray& checkedSum = {});

}  // namespace quilbo::maintenance
