#pragma once
// The working copy of the current set's books record: WK_COMPANY holds the
// current set's row of T_COMP_MAIN and nothing else. One routine refreshes
// it, one reads it, and screens that show the set's name or period learn of
// a changed record through one signal.
//
//   ledger::RefreshBooksRecordCopy(Run().CurrentCID);     // in the caller's transaction
//   const ledger::BooksRecordCopy copy = ledger::ReadBooksRecordCopy();
//   connect(&ledger::BooksRecordEvents::instance(), &ledger::BooksRecordEvents::changed, this, ...);
#include <QObject>
#include <QString>
#include <QVariantList>

namespace quilbo::ledger {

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
// Reads the one row of WK_COMPANY. Throws Failure.
BooksRecordCopy ReadBooksRecordCopy();

// "The books record changed": the current set's name or period as the
// screens show them may differ now. Raised after a save, a deletion or a
// switch of the record has been taken over, once the run's period label and
// the main window's set list follow it; screens showing a caption listen.
class BooksRecordEvents : public QObject {
  Q_OBJECT
 public:
  static BooksRecordEvents& instance();

 signals:
  void changed();
};

// Raises BooksRecordEvents::changed.
void AnnounceBooksRecordChanged();

}  // namespace quilbo::ledger
