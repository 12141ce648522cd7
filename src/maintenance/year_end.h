#pragma once
// The change of fiscal year of a set, the one loaded in the working tables
// (each operation is told its id, cid), without widgets: the
// year-end carry-forward, the switch to the previous year and back, and the
// clearing of the loaded year's vouchers. Each public operation runs in one
// transaction of its own and, on any failure, rolls the whole of it back;
// its Result carries the failing step's box and then its own; the year-end
// screen runNenjiUpdate shows them, the questions and the progress. Once an
// operation's commit has been tried (done, or failed: a commit can fail
// after it took effect), the run state follows what is stored and the
// changed books record is announced (ledger::BooksChange).
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "maintenance/backup_reader.h"
#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::maintenance {

// A fiscal year as the books record holds it.
struct FiscalYear {
  QString startDate;  // KISYU 'yyyy/mm/dd'
  QString endDate;    // KIMATU
  QString startYM() const { return startDate.left(7); }
  QString endYM() const { return endDate.left(7); }
  bool valid() const;
};

// The year of the one WK_COMPANY row; invalid when there is none.
FiscalYear WorkingFiscalYear();
// The same for a screen: year set on success (invalid when there is no
// row); a failed read gives its standard error box naming procedure.
Result ReadWorkingFiscalYear(FiscalYear& year, const QString& procedure);
// Whether the set cid keeps exchange rates (KANCNG "1" in its books
// record): its year-end then takes the next year's opening rate. A failed
// read gives its standard error box naming procedure.
Result ReadKeepsRates(const QString& cid, bool& keepsRates, const QString& procedure);
// The day after endDate; the empty text for a date that is not one.
QString NextStartDate(const QString& endDate);
// endDate one calendar year on (a 29 February gives 28 February).
QString NextEndDate(const QString& endDate);

// ---- The steps of the year-end (no transaction of their own). ----
// Each works on the rows of the set cid, the set loaded in the working
// tables (the working chart T_KANJO has no set id). A step's failure
// carries the standard error box naming the step, after the boxes of what
// failed inside it.

// The archive (BT_ tables) replaced by the set's working year, the set's
// annual vector moved into BT_KESANSYO and computed afresh for the year
// (msum_main and the annual statement run here, so the totals of the year
// are current afterwards).
Result save_now_data(const QString& cid, const QString& startYM, const QString& endYM, const QString& endDate);

// The part of save_now_data that computes the annual vector of the year
// loaded in the working tables (startYM to endYM, ending endDate): the
// totals of the year (msum_main) and the annual statement, its vector
// stored in P_KESANSYO dated endDate. A failure carries msum_main's boxes
// and "月次总计出现异常。", or the statement's box (both passed on); throws
// Failure.
Result StoreYearVector(const QString& cid, const QString& startYM, const QString& endYM, const QString& endDate);

// The set's archived year loaded into the working tables in place of the
// loaded year, as the switch to the previous year loads it: chart, books
// record (WK_COMPANY too), the year's rows and the stored vector of the year
// before it; every month of the year marked stale. A failed month mark
// carries UpdateTukiSimebi's box, passed on; throws Failure.
Result LoadArchivedYear(const QString& cid);

// One account's cumulative totals at the end month, and those of the year's
// opening month (its opening balance).
struct BalanceRow {
  QString kocode;
  QString taikbn;  // "0" debit side
  Money krrui;
  Money ksrui;
  Money openingKrrui{};  // zero where only the closing balance matters
  Money openingKsrui{};
};
// The closing balance on the account's own side.
Money ClosingBalance(const BalanceRow& row);
// The balance brought into the year, on the account's own side.
Money OpeningBalance(const BalanceRow& row);
// The accounts that carry a balance into the next year with their totals at
// endYM and at the opening month of the year starting startYM: in use,
// posting, "004" to "173", and "353". chartTable is "T_KANJO" (the working
// chart) or "BT_KANJO" (the archived chart of the set).
std::vector<BalanceRow> CarriedAccounts(const QString& cid, const QString& chartTable, const QString& startYM,
                                        const QString& endYM);
// The year's closing undistributed profit, as its statements print it: the
// closing 353 (the opening undistributed profit and the year's profit after
// distributions) and what was booked to "171" during the year (the totals
// keep such a booking out of 353).
Money ClosingUndistributedProfit(const std::vector<BalanceRow>& rows);
// Writes the carried amounts into T_KANJO and T_KISYUZAN; "353" and "171"
// take the closing undistributed profit, so that the new opening balances
// balance and the new year starts where the closed year's statements ended.
Result update_kisyuzan_data(const QString& cid, const std::vector<BalanceRow>& rows);
// Sub-account opening balances from the sub-account totals at endYM. Only
// the sub-accounts of balance-sheet accounts carry a balance: those of
// income and expense accounts start at 0, as their accounts do.
Result update_kisyuzan_hojo(const QString& cid, const QString& endYM);
// The books record (WK_COMPANY, T_COMP_MAIN) moved to the year after the one
// ending closedEndDate.
Result update_company_data(const QString& cid, const QString& closedEndDate);
// The set's day vouchers numbered "00001" upward in DENCODE order; their
// lines follow.
Result reset_siwake(const QString& cid);

// ---- Checks before the year-end. ----

// The days after the year's end date that still lie in its end month and
// hold journal lines with an amount ('yyyy/mm/dd', ascending). The end month's totals would
// count them in the closed year while they stay in the new one.
QStringList DaysAfterYearEnd(const QString& cid, const FiscalYear& year);

// ---- The operations (each one transaction). ----

// The year-end of the loaded year: archive, opening balances, books record,
// deletion of the closed year, the new months and renumbering. rate is the
// next year's opening exchange rate. Succeeds after the commit; on failure
// a rollback, the steps' boxes and the standard error box naming
// "(cmdJikkou_Click)".
Result CarryForward(const QString& cid, const FiscalYear& closed, Money rate);

// What the year-end asks its screen on the way, and tells it.
struct YearEndQuestions {
  // Whether the previous year's data were backed up: true goes on.
  std::function<bool()> backedUp;
  // Whether to start the year-end: true goes on.
  std::function<bool()> start;
  // Asked only when the year has not ended yet (today on or before its end
  // date), given the end date: true closes it all the same.
  std::function<bool(const QString& endDate)> closeBeforeItEnds;
  // The work begins: the screen shows its progress.
  std::function<void()> working;
  // The work has ended, done or rolled back: the screen hides its progress
  // and shows what the books record now says.
  std::function<void()> waiting;
  // The database file another program holds: true tries again.
  std::function<bool()> retryWhileInUse;
};

// The year-end of the loaded year, in its order: refused (with the days)
// when its end month holds lines dated after its end (DaysAfterYearEnd),
// the questions backedUp and start, closeBeforeItEnds for a year that has
// not ended yet, then CarryForward; the check and CarryForward are each
// asked again while another program holds the database file. Cancelled
// when the user declines a question or the retry; else CarryForward's
// result.
Result CloseYear(const QString& cid, const FiscalYear& closed, Money rate, const YearEndQuestions& questions);

// The archived year of the set: its BT_COMP_MAIN dates; invalid when none.
FiscalYear ArchivedFiscalYear(const QString& cid);

// What the switch to the previous year asks its screen on the way, and
// tells it.
struct PreviousYearQuestions {
  // The set list's text, named in the record of the current year's copy.
  QString setName;
  // Before anything is done: true switches.
  std::function<bool()> switchToPrevious;
  // The work begins or goes on: the screen shows its progress.
  std::function<void()> working;
  // The work waits for an answer or has ended: the screen hides its progress.
  std::function<void()> waiting;
  // A load of the archived year has ended, done or rolled back (before the
  // question to try again): the screen shows what the books record says.
  std::function<void()> loadEnded;
  // The database file another program holds while the archive is read or
  // the current year copied, and while the previous year is loaded: true
  // tries again.
  std::function<bool()> retryCopyWhileInUse;
  std::function<bool()> retrySwitchWhileInUse;
};

// The switch to the previous year of the set, in its order: the question
// (switchToPrevious), the archive checked to hold the year before loaded
// (else "没有上一年度的数据。", an information notice), the current year
// copied into the Temp folder (DataBackUp, its 11 files), then the archived
// year loaded in its place in one transaction, which stores the switch
// (ledger::StorePreviousYearSwitch). The current year is never loaded over
// before its copy is written, nor on a copy whose files the disk could not
// confirm (a failed sync: its box, then "本年度数据的副本没有确认写入磁盘，
// 没有转到上一年度。"). Cancelled when the user declines
// the question or a retry; a failed copy gives DataBackUp's boxes and
// changes no table; a failed load, a rollback and the standard error box
// naming "(cmdPerYear_Click)". Run().NowYearLoaded tells the year the
// database holds afterwards.
Result SwitchToPreviousYear(const QString& cid, const FiscalYear& loaded, const PreviousYearQuestions& questions);

// What the return to the current year and the initialisation ask their
// screen on the way, and tell it.
struct YearWorkQuestions {
  // Before anything is done: true goes on (when empty, nothing is asked).
  std::function<bool()> start;
  // The work begins or is tried again: the screen shows its progress.
  std::function<void()> working;
  // The work waits for an answer or has ended, done or rolled back: the
  // screen hides its progress.
  std::function<void()> waiting;
  // The database file another program holds: true tries again.
  std::function<bool()> retryWhileInUse;
};

// The return to the current year while the previous year is switched in:
// the question start, when given, then the return, asked again while
// another program holds the database file: the loaded previous year saved
// back into the archive and the current year read back from the Temp
// folder, its opening balances recomputed; the stored switch taken out.
// Cancelled when the user declines a question or the retry; else the
// return's result: success after the commit, or a rollback, the failing
// step's box and the standard error box naming "(reset_now_year_data)".
Result ReturnToCurrentYear(const QString& cid, const QString& tempFolder, const QString& startYM, const QString& endYM,
                           const QString& endDate, const YearWorkQuestions& questions);

// The initialisation of the loaded year: the question start, then its
// vouchers, lines, daily amounts and totals deleted and the opening balances
// set to 0, the month-closing rows rebuilt, asked again while another
// program holds the database file. Cancelled when the user declines a
// question or the retry; else success after the commit, or a rollback and
// the standard error box naming "(cmdSyokika_ClickErr)".
Result InitialiseYearData(const QString& cid, const FiscalYear& year, const YearWorkQuestions& questions);

}  // namespace quilbo::maintenance
