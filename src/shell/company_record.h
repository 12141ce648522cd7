#pragma once
// The books record of a set without its screen: the fiscal-period rule, the
// input check, the id of a new set, the row values, saving, deleting a set
// with everything it owns, and bringing the current set's copy WK_COMPANY in
// line when the books record screen closes.
//
// The screen (InpKaisyaJoho) gathers its boxes into a CompanyRecord and shows
// the messages these functions return; nothing here touches a widget.
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "ledger/books_record.h"
#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::shell {

// The placeholder period of a preset set whose period was never set.
inline const QString kPlaceholderStart = QStringLiteral("2000/01/01");
// The household set: never deleted.
inline const QString kHouseholdSet = QStringLiteral("01");
// Ids of registered sets run from 51 to 99; "100" means none is free.
inline const QString kNoFreeId = QStringLiteral("100");
// CurrentCID while no set is current.
inline const QString kNoSet = ledger::kNoSet;

// What the books record screen holds, as the row stores it.
struct CompanyRecord {
  QString company;    // COMPANY   short name / owner's name
  QString cfkn;       // CFKN      full name / licence name
  QString zip;        // ZIP
  QString adrstdhk;   // ADRSTDHK  province and city
  QString adrs1;      // ADRS1
  QString adrs2;      // ADRS2
  QString tel;        // TEL
  QString fax;        // FAX
  QString tname;      // TNAME and TFKN  representative / real name
  QString tyaku;      // TYAKU     title / kind of business
  QString nendosu;    // NENDOSU   period number as typed (digits)
  Money sihon;        // SIHON     capital
  std::optional<QDate> seturitu;  // SETURITU registration date, may be empty
  std::optional<QDate> kisyu;     // KISYU start of the fiscal period
  std::optional<QDate> kimatu;    // KIMATU end of the fiscal period
  bool periodProposed = false;    // the stored placeholder period was replaced by this year's
  bool corporate = false;         // GKBN "1" company, "0" individual
  bool midTerm = false;           // NOMAL "1" mid-term first period, "0" a full year
  bool rateEntered = false;       // KANCNG "1" an exchange rate is entered
  Money rate;                     // RATE
};

// ------------------------------------------------------------ the period rule

// The end of a normal period: the start plus one year (29 February becomes
// 28 February) minus one day. 2024/02/29 gives 2025/02/27.
QDate DefaultPeriodEnd(const QDate& start);
// The start plus one year, without the day subtracted: a mid-term end must
// lie before it.
QDate OneYearOn(const QDate& start);

// What leaving the start-date box does.
struct PeriodRuleResult {
  QString message;                // shown when not empty
  std::optional<QDate> newEnd;    // the end date becomes this when set
  bool enableButtons = false;     // "确 定" and "取 消" become enabled
};
PeriodRuleResult ApplyPeriodRule(const std::optional<QDate>& start, const std::optional<QDate>& end, bool midTerm);

// ------------------------------------------------------------ the input check

enum class CompanyField { None, Name, PeriodNumber, Start, End, Rate };

struct InputCheckResult {
  bool error = false;             // the registration or save does not go on
  QStringList messages;           // shown in this order (a corrected normal period goes on)
  CompanyField focus = CompanyField::None;
  std::optional<QDate> newEnd;    // the end date becomes this when set
  std::optional<QString> newNendosu;  // the period number becomes this when set
};
// The checks of "确 定" in their order; the first error ends the check.
InputCheckResult CheckCompanyInput(const CompanyRecord& r);

// ------------------------------------------------------------ ids and values

// The smallest id from 51 to 99 that is not taken, or "100".
QString NextFreeBooksId(const QSet<QString>& taken);
// The same over the sets stored in T_COMP_MAIN; a failed read comes back
// as its Result, the box naming procedure (as every read below).
Result NewBooksId(QString& id, const QString& procedure);
// The number of registered sets.
Result RegisteredSetCount(int& count, const QString& procedure);

// The values of a new row (1-based, for WriteCompanyTable), in the column
// order the schema registry gives T_COMP_MAIN.
QStringList CompanyRowValues(const CompanyRecord& r, const QString& cid);
// SIINLDAY of a newly registered set: the end date plus three months, the
// day clamped to the target month's last day.
QDate FirstLastEntryDay(const QDate& end);

// ------------------------------------------------------------ reading and saving

// The stored row of a set as the screen shows it; nullopt when the set has
// no row. A preset set (id below "51") whose start is the placeholder shows
// 1 January to 31 December of today's year.
Result ReadCompanyRecord(const QString& cid, std::optional<CompanyRecord>& record, const QString& procedure);

// True when a day voucher of the set carries a balance: its fiscal period
// can then no longer be changed.
Result HasVoucherWithBalance(const QString& cid, bool& has, const QString& procedure);

// Saves the record into the set's row in one transaction. When the start
// date differs from the stored one, the set's day vouchers go in the same
// transaction, with their journal lines, day amounts and the totals derived
// from them, so that nothing is left attached to the vouchers the day sheet
// makes anew. SIINLDAY becomes the end date. A failure changes nothing and
// carries its box naming procedure; a set without a row is an error as well.
// One change of the books (ledger::BooksChange): once its commit was tried
// the run state follows the books and the change is announced.
Result SaveCompanyRecord(const QString& cid, const CompanyRecord& r, const QString& procedure);

// Registers a new set cid with the record's row (CompanyRowValues) in one
// change of the books; the current set stays current. The writer's failure
// carries its own box; once the commit was tried the change is announced,
// and the main window brings its set list in line with the stored sets.
Result RegisterBooksSet(const QString& cid, const CompanyRecord& r, const QString& procedure);

// Removes a set's day vouchers, journal lines, day amounts and monthly
// totals. Runs inside the caller's transaction. Throws Failure.
void RemoveDayVouchers(const QString& cid);

// ------------------------------------------------------------ deleting

enum class DeleteOutcome { Deleted, Refused, Failed };

// Deletes the set and every row that carries its id, in every stored,
// archive, work and statement table (the master chart's scratch column
// excepted), and makes another set current in the same transaction: the
// preferred set, or the first remaining set when it is missing; with no set
// left, none. On failure everything is rolled back, CurrentCID stays as it
// was, and the result carries the standard error box naming procedure (or
// the failing routine's own). The household set is refused without a box.
// newCurrent receives the id made current. One change of the books
// (ledger::BooksChange): once its commit was tried, the set the file holds
// is current, the run state follows the books and the change is announced.
Result DeleteBooksSet(const QString& cid, const QString& preferredNext, DeleteOutcome& outcome, QString* newCurrent,
                      const QString& procedure = QStringLiteral("cmdDelete_Click"));

// The tables a set's deletion empties of the set's rows (besides WK_COMPANY,
// which is emptied whole).
QStringList TablesHoldingSetRows();

// ------------------------------------------------------------ switching sets

// Makes cid the current set: WK_COMPANY, the month lists (ResetCompanyData)
// and the working chart (change_kanjo_data) in one change of the books
// (ledger::BooksChange): once its commit was tried, the set the file holds
// is current, the run state follows the books and the change is announced.
// On failure before the commit everything is rolled back and
// the previous set stays current in every respect; the result carries the
// failing routine's box, or the standard error box naming procedure, and is
// isDatabaseInUse when another program holds the file.
Result SwitchBooksSet(const QString& cid, const QString& procedure);

// Whether the current set's period is set: false while its copy holds the
// placeholder start. No copy of the current set is an error naming
// procedure.
Result CurrentPeriodIsSet(bool& isSet, const QString& procedure);

// ------------------------------------------------------------ the start-up load

// One entry of the main window's set list.
struct SetListEntry {
  QString cid;
  QString company;
};

// What the start-up load gives the main window: the sets of T_COMP_MAIN by
// CID, and the entry of the current one (-1 when there is no set).
struct StartupSets {
  std::vector<SetListEntry> sets;
  int currentIndex = -1;
};

// The stored sets by CID, as the set list shows them after a change (the
// names without the blanks around them).
Result ReadSetList(std::vector<SetListEntry>& sets, const QString& procedure);

// set_start's work on the database, in one transaction: the table of the
// stored year switch made in a file made before it
// (ledger::PrepareYearSwitchTable), CurrentCID from WK_COMPANY (the first set when it names none or a deleted one), the
// set's row copied into WK_COMPANY, its fiscal month list and month-closing rows, and its working chart when the set
// has never been current (without a set, WK_COMPANY is emptied). progress(50, text) is called before the month rows.
// One change of the books (ledger::BooksChange): once its commit was tried, the set the copy holds is current, the run
// state follows the books and the change is announced. Any failure before rolls everything back and leaves CurrentCID
// as it was; what was loaded has nothing to show. A set list without sets is no failure. A failure carries, after the
// boxes of a routine that failed, the standard error box naming set_start (number 0 and no text when the routine's own
// box said it all); isDatabaseInUse when another program holds the file; a file, or its folder, that cannot be written
// is refused with the box that says what to do.
Result LoadStartupSets(const std::function<void(int, const QString&)>& progress, StartupSets& loaded);

// ------------------------------------------------------------ leaving

enum class LeaveOutcome { Unchanged, Refreshed, Failed };

// Brings WK_COMPANY in line with the current set's stored row when a save
// changed it (every column but CID compared, the rate included), in one
// transaction with ResetCompanyData (a changed start date has removed the
// day vouchers with its save already), in one change of the books
// (ledger::BooksChange), announced once its commit was tried. The set left
// is the one the copy holds. A failure rolls everything back and carries
// the standard error box naming "(unload_form)", or the routine's own.
Result unload_form(LeaveOutcome& outcome);

}  // namespace quilbo::shell
