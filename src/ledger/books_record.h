#pragma once
// The working copy of the current set's books record: WK_COMPANY holds the
// current set's row of T_COMP_MAIN and nothing else. One routine refreshes
// it, one reads it; the run state that follows it is set in one place and
// a changed record is announced once, after the commit, by the change of the
// books that wrote it (ledger/books_change.h):
//
//   ledger::BooksChange change(cid, procedure);
//   ledger::RefreshBooksRecordCopy(cid);          // in the change's transaction
//   change.commit();
//   return change.end();                          // set, label, loaded year, signal
#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>

#include "platform/db/result.h"

namespace quilbo::ledger {

// The current set while none is: the working copy holds no record.
inline const QString kNoSet = QStringLiteral("没有");

// Empties WK_COMPANY and copies the set's row of T_COMP_MAIN into it, column
// by column; the copy stays empty when the set has no row (a deleted set).
// Opens no transaction (the caller's covers it). Throws Failure.
void RefreshBooksRecordCopy(const QString& cid);

// The columns of the copy the logic reads, as stored; found is false (and
// every text empty) when the copy holds no row.
struct BooksRecordCopy {
  bool found = false;
  QString cid;      // CID
  QString kisyu;    // KISYU, the first day of the fiscal year 'yyyy/mm/dd'
  QString kimatu;   // KIMATU, its last day
  QString nendosu;  // NENDOSU, the year's number
  QString gkbn;     // GKBN, "1" company, "0" individual
  QString siinlday; // SIINLDAY, the last day open for entry
  QString aicode;   // AICODE, the cash account of the day sheet
  QString kancng;   // KANCNG, "1" when the set keeps an exchange rate
  // Every column as stored, in the record's column order: what a file of
  // the record is written from.
  QVariantList values;
};
// Reads the one row of WK_COMPANY. Throws Failure. The logic's read: a
// screen learns what it needs of the record through its part's operations.
BooksRecordCopy ReadBooksRecordCopy();

// "The books record changed": the current set's name or period as the
// screens show them may differ now. Raised by the end of a BooksChange
// alone, after its commit, once the run's period label follows the stored record;
// every screen listens through its base (ui::Screen) and the main window
// brings its set list in line first.
class BooksRecordEvents : public QObject {
  Q_OBJECT
 public:
  static BooksRecordEvents& instance();

 signals:
  void changed();
};

// Whether the set's previous year is switched in is a fact the books store:
// a row of the set in kYearSwitchTable (a table of our own), put there by
// the switch to the previous year in the transaction of its load and taken
// out by the return to the current year, a restore and an exchange import
// (each in its own transaction), and with the set. Two start dates that
// happen to agree (a restored backup of a switched-in year, written by an
// earlier version or another copy of the books) say nothing of it: only a
// switch leaves the current year waiting in its copy to be put back.
inline const QString kYearSwitchTable = QStringLiteral("QUILBO_YEAR_SWITCH");

// True while the set's previous year is switched in: the switch's row is
// stored and the set has a books record. Throws Failure.
bool PreviousYearSwitchedIn(const QString& cid);
// The switch stored, or taken out again, in the caller's transaction.
// Throws Failure.
void StorePreviousYearSwitch(const QString& cid);
void ClearPreviousYearSwitch(const QString& cid);

// True when the set's working tables hold the year its archive holds: the
// working T_COMP_MAIN starts on the day BT_COMP_MAIN starts, as after a
// switch to the previous year or the restore of a backup written then.
// What the tables hold, not which year is loaded. Throws Failure.
bool WorkingYearIsArchivedYear(const QString& cid);

// Database files made before the switch was stored: the table made, in the
// caller's transaction, and filled once from what the books hold (every set
// whose working year is its archived year), so that a set switched in when
// the file was last used stays switched in. Nothing when the table is
// there. Throws Failure.
void PrepareYearSwitchTable();

// The run state that follows the stored books, the one place the logic
// sets it: Run().CurrentCID and Run().PeriodLabel from the working copy
// WK_COMPANY (kNoSet and no label without a record), then Run().NowYearLoaded
// from the stored switch of that set (PreviousYearSwitchedIn). A copy that
// cannot be read changes nothing; a switch that cannot be read leaves the
// loaded year as it was. Throws Failure.
void TakeRunStateFromBooks();

}  // namespace quilbo::ledger
