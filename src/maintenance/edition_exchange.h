#pragma once
// The edition exchange: the current set's 23 catalogued tables written as
// exchange files, and read back from such files in place of the set's data.
// The exchange files are backup files (record lines, GBK) in which the text
// fields that carry names and descriptions are written as character numbers
// through the character table T_MOJICHG, four digits per character, and the
// chart's names are left empty.
//
// Limit: our character table is our own (see ledger/character_table.h).
// Files exchanged between two installations of this program decode exactly;
// files of the Japanese-language edition decode correctly only when the
// table matches that edition's own table row by row.
//
// Nothing is lost silently: a character outside the table refuses the export
// (naming table, column, row and character) and a code that is not a whole
// number of four-digit groups, a group "0000" or a number past the table's
// end refuses the import.
//
// Amounts are converted exactly when the imported books record asks for it
// (KANCNG "1"): amount / rate in ten-thousandths, rounded half to even. The
// RATE columns receive the factor 100 / rate, rounded the same way.
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ledger/character_table.h"
#include "maintenance/restore.h"
#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::maintenance {

// Which side of the character table the import decodes with: the screen's
// "是" (Chinese) or "否" (Japanese, the default).
enum class CharacterList { Chinese, Japanese };

// text_to_code and code_to_text over one character table.
class CharacterCodec {
 public:
  explicit CharacterCodec(ledger::CharacterTable table);

  // Four digits per character ("0012" "0345" for two characters). nullopt
  // when a character is not in the table; missing then holds it.
  std::optional<QString> encode(const QString& text, QString* missing = nullptr) const;
  // The text of a code. nullopt when the code is not groups of four digits,
  // holds a group "0000" or a number past the table's end; problem then says
  // which.
  std::optional<QString> decode(const QString& code, CharacterList list, QString* problem = nullptr) const;

  const ledger::CharacterTable& table() const { return table_; }

 private:
  ledger::CharacterTable table_;
  QHash<QString, int> numbers_;  // CHINESE character -> its number
};

// The 1-based field numbers a catalogue row writes as character codes, and
// those it writes empty.
QSet<int> CodedFields(int seqNo);
QSet<int> EmptiedFields(int seqNo);

// A rate as the exchange files carry it: the empty text is 0; a negative
// rate, a text that is no number ("12a") or one too large for the rate
// column gives nullopt.
std::optional<Rate> ParseRate(const QString& text);
// The factor stored in the RATE columns: 100 / rate rounded half to even to
// four decimals; 0 for a rate of 0.
Rate RateFactor(Rate rate);
// amount / rate, rounded half to even to four decimals, without a rounded
// factor or floating point on the way. nullopt for a rate that is not
// positive or a result too large for an amount.
std::optional<Money> ConvertByRate(Money amount, Rate rate);

// The export ("中文版数据导出") of set cid into folder: every file is written under a
// temporary name and takes its real name only when all 23 are complete, so
// a refused or failed export leaves the folder as it was. Every table is
// read from one state of the books (db::ReadSnapshot). A record that cannot
// be written (a character outside the table or GBK, a field longer than
// kMaxFieldBytes) gives the standard error box naming
// "(write_data_to_text)", a database file another program holds
// Result::databaseInUse(), any other failure a box naming "(cmdBackUp_Click)".
// The screen shows "数据导出成功！" after a success
// (ExportEditionOnScreen, runConverter.h).
Result ExportEditionFiles(const QString& cid, const QString& folder);

// check_company: current becomes true when the folder's books record (file
// T_002) belongs to the set cid; kancng then receives its exchange-rate
// flag KANCNG. A file that cannot be read gives the standard error box naming
// "(check_company)"; another set's record gives none (the caller refuses it
// with its own message).
Result CheckCompany(const QString& cid, const QString& folder, bool& current, QString* kancng = nullptr);

// What a finished import leaves for the screen.
struct ImportOutcome {
  QDate kisyuDate;    // fiscal-year start and end of the imported books record
  QDate kimatuDate;
  QDate dayBaseDate;  // fiscal-year start of the last books record read
  // Accounts of the files that the receiving chart lacks ("T_KANJO 123"):
  // carried no opening balance, so nothing was lost; named in the notice.
  QStringList missingAccounts;
};

// The import ("日文版数据导入") from folder, decoding texts with list: in
// one transaction the rows of the set cid in every catalogued table are
// replaced by the files' records (the four chart tables updated account by
// account), the stored annual vector becomes the one of the year the
// imported archive holds (StoreArchivedYearVector), every month of the
// imported year is marked stale and the set's monthly totals are emptied.
// Once the commit has been tried, the run state follows what is stored and
// the changed books record is announced (ledger::BooksChange); after
// a commit that stands outcome (when given) is filled and the screen then
// shows ImportNotice. Any fault (a record of another set, a code or
// amount that cannot be read, a refused rate, a chart row the receiving
// chart lacks that carries an opening balance, a database error) rolls
// everything back and gives the standard error box naming "(converter_data)"
// or "(cmdConverter_Click)" (none after a row writer's or a month mark's own
// box); a database file that cannot be written or a full disk gives one box
// saying so (db::DatabaseFileProblem), a file another program holds
// Result::databaseInUse().
//
// Before anything changes the folder is checked as one complete set of
// exchange files (ReadFolderContents; a folder of another kind is refused
// naming what it holds) and every file is read through (CheckBackupFolder:
// set, repeated keys, the year of every dated record). A folder without a
// set record is read only when askUnchecked, given the warning, returns true
// (Result::cancelled, nothing changed, when it does not).
// A set without an archived chart or opening balances (never carried
// forward) receives the files' archive whole. The imported books are the
// current year: the load takes out any stored switch to the previous year,
// and once it is committed the current year's copy a switch left is removed
// (RemoveCurrentYearCopy).
Result ImportEditionFiles(const QString& cid, const QString& folder, CharacterList list,
                          ImportOutcome* outcome = nullptr, const UncheckedQuestion& askUnchecked = {});

// The notice after an import: "日文版数据导入成功！", naming the accounts
// the chart lacks.
QString ImportNotice(const ImportOutcome& outcome);

// What the import asks its screen on the way, and tells it.
struct EditionImportQuestions {
  // The set list's text, named when the folder holds another set's data.
  QString setName;
  // The import begins or is tried again: the screen shows its progress.
  std::function<void()> working;
  // The import waits for an answer or has ended: the screen hides its
  // progress.
  std::function<void()> waiting;
  // The import goes on after the user chose to read a folder without a set
  // record: the screen shows that it works, but not the progress message,
  // which the question has closed.
  std::function<void()> resumed;
  // Given the warning, true reads a folder without a set record; when
  // empty, such a folder is read without asking (ImportEditionFiles).
  UncheckedQuestion readUnchecked;
  // The database file another program holds: true imports again.
  std::function<bool()> retryWhileInUse;
};

// ImportEditionFiles, asked again (retryWhileInUse) while another program
// holds the database file; cancelled when the user declines. Every
// attempt is the whole import, its question included.
Result ImportEditionRetrying(const QString& cid, const QString& folder, CharacterList list,
                             const EditionImportQuestions& questions, ImportOutcome* outcome = nullptr);

// The import from a picked folder, in its order: a write the folder holds
// half-done is put in order (refused with the reason when it cannot be), the
// folder must hold the 23 exchange files T_001.txt to T_023.txt (letter
// case ignored, beside them only their set record), the current year must be
// the one in use (a switched-in previous year would be overwritten and the
// current year's copy kept for the return stranded), CheckCompany must find
// the books record of the set cid (after its own box, when it failed), then
// ImportEditionRetrying. Each refusal says why and that the import stops;
// before the import itself nothing changes. On success, outcome (when
// given) is filled; the screen then shows ImportNotice.
Result ImportEditionFromFolder(const QString& cid, const QString& folder, CharacterList list,
                               const EditionImportQuestions& questions, ImportOutcome* outcome = nullptr);

}  // namespace quilbo::maintenance
