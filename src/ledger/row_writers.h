#pragma once
// The one-row writers: every insert of a single row into a stored or work
// table with a fixed layout goes through the writer of its layout, which
// converts each value by its column's kind and binds it by position.
//
// Shape of the values:
//   The values are addressed by column position 1..n, as the layouts number
//   their columns. values[0] is a placeholder the writer ignores, values[1]
//   is column 1, ..., values[n] is column n; elements beyond n are ignored.
//   A list with fewer than n + 1 elements is refused (so a list built
//   0-based by mistake fails instead of shifting every column). Use
//   RowValues({...}) to build a list from the columns alone.
//
// Kinds of the columns:
//   T   text with leading and trailing ASCII blanks removed (U+3000 stays)
//   Tg  text exactly as passed
//   D   date through NormalizeDateText: 'yyyy/mm/dd' or the empty text
//   N   number; the empty text (or Null) is 0, anything else must read as a
//       number ("12a" is refused)
//   Ng  number; the empty text is refused as well
//   A   an amount of the amount list, bound unchanged
//   Numbers are stored by their column's kind in the schema: amounts and
//   rates as ten-thousandths, whole numbers as integers.
//
// Results:
//   Message writers: success when the row was inserted; after any failure a
//   failed Result with the standard error box naming the writer
//   ("(WriteSiMeisaiTable)").
//   Silent writers (WriteDayToranTable, WriteTukikanTable,
//   WriteTukihojoTable): true when the row was inserted; false, without a
//   box and with nothing changed, only when the table's key already holds
//   the row, so the caller updates that row instead. Any other failure (a
//   value that is no number, a lost connection) throws Failure, which
//   the calling procedure reports: it is never mistaken for "the row exists".
//
// A writer refuses a table name that its layout does not serve. Writers open
// no transaction and never commit or roll back: the caller's transaction
// covers them. WritePrintKomokuTable first deletes every row of its table.
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::ledger {

// Builds a writer's value list from the columns 1..n (prepends the ignored
// element 0).
QStringList RowValues(QStringList columns);
QList<Money> AmountValues(QList<Money> columns);

enum class ValueKind { T, Tg, D, N, Ng, A };

struct WriterLayout {
  QString member;               // "WriteSiMeisaiTable"
  QStringList tables;           // the tables it serves
  std::vector<ValueKind> kinds; // kind of column 1..n (index 0 = column 1)
  bool silent = false;          // false without a box for an existing key
  bool clearsTable = false;     // deletes every row of the table first
  int columnCount() const { return static_cast<int>(kinds.size()); }
};

// Every writer's layout, in the order the writers are listed.
const std::vector<WriterLayout>& WriterLayouts();
// The layout of a writer by its member name, or nullptr.
const WriterLayout* FindWriterLayout(const QString& member);

// The generic writer behind every member: the named layout's conversions and
// failure behaviour (a silent layout's existing key: failed, without a box).
// amounts is used by layouts of kind A only.
Result WriteRow(const WriterLayout& layout, const QStringList& values, const QString& table);
Result WriteAmountRow(const WriterLayout& layout, const QList<Money>& amounts, const QString& table);
// Converts the values as WriteRow would and inserts nothing: the box the
// writer gives for a value it refuses, else success. For a record that is
// checked as its writer takes it but kept in memory.
Result CheckRow(const WriterLayout& layout, const QStringList& values, const QString& table);

Result WriteCompanyTable(const QStringList& values, const QString& table);       // 27
Result WriteKisyuzanTable(const QStringList& values, const QString& table);      // 11
Result WriteKanjoTable(const QStringList& values, const QString& table);         // 24
Result WriteBKanjoTable(const QStringList& values, const QString& table);        // 25
Result WriteHojoKamokuTable(const QStringList& values, const QString& table);    // 6
Result WriteDayInputTable(const QStringList& values, const QString& table);      // 3
Result WritePrintKomokuTable(const QStringList& values, const QString& table);   // 9, after clearing the table
Result WriteSiwakeTable(const QStringList& values, const QString& table);        // 9
Result WriteTotalMeisaiTable(const QStringList& values, const QString& table);   // 12
bool WriteTukihojoTable(const QStringList& values, const QString& table);        // 8, silent
bool WriteTukikanTable(const QStringList& values, const QString& table);         // 7, silent
Result WriteSiMeisaiTable(const QStringList& values, const QString& table);      // 31
Result WriteSiallOutTable(const QStringList& values, const QString& table);      // 24
Result WriteSkanmtOutTable(const QStringList& values, const QString& table);     // 15
Result WriteSkansubmtOutTable(const QStringList& values, const QString& table);  // 17
Result WriteSiPatternTable(const QStringList& values, const QString& table);     // 7
Result WriteTekiyoTable(const QStringList& values, const QString& table);        // 3
Result WriteTukisimeTable(const QStringList& values, const QString& table);      // 5
bool WriteDayToranTable(const QStringList& values, const QString& table);        // 35, silent
Result WriteKesansyoTable(const QList<Money>& amounts, const QString& table);    // 88 amounts
Result WriteBKesansyoTable(const QStringList& values, const QString& table);     // 66

}  // namespace quilbo::ledger
