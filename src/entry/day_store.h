#pragma once
// Reading a day of a set for the day sheet and writing it back:
// the lists its grid cells offer, the cash-grid rows with the day's amounts,
// the day's transfer lines, and the save and the clear of a day, each in one
// transaction. No widgets: a failure or a refusal comes back as a Result
// carrying its box.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "entry/day_entry.h"
#include "entry/day_vouchers.h"

namespace quilbo::entry {

// The lists of the grids' list cells, each item followed by a tab.
struct SheetLists {
  QString descriptions;          // "" first, then every standard description
  QString accounts;              // "" first, then "KMCODE KANNAME" of each posting account in use
  QStringList accountCodes;      // KMCODE of each account item (without the empty one)
  QStringList accountNames;      // KANNAME of each account item
  QString patterns;              // "" first, then each pattern's item
  QList<JournalPattern> patternRows;  // the pattern of each pattern item
};

// set_cmbTekiyo, set_cmbKamoku, set_cmbIkkatuSiwake: a failure carries the
// standard error box naming the routine. The descriptions and the patterns
// are those of set cid; the accounts are the chart's.
Result set_cmbTekiyo(const QString& cid, QString& list);
Result set_cmbKamoku(QString& list, QStringList& codes, QStringList& names);
Result set_cmbIkkatuSiwake(const QString& cid, QString& list, QList<JournalPattern>& patterns);
// All three; the first failure.
Result ReadSheetLists(const QString& cid, SheetLists& lists);
// set_cmbHojokamoku: "HOCODE HONAME" of each of set cid's sub-accounts of
// the account, by HOCODE, without an empty item.
Result set_cmbHojokamoku(const QString& cid, const QString& kocode, QString& list);
// The sub-account list a transfer cell offers for the account with that code
// and name: its sub-accounts when it keeps them on transfer lines (HOJOSET
// "Y", HOSETNO "N"), else the empty list.
Result SubAccountListFor(const QString& cid, const QString& kmcode, const QString& kanname, QString& list);

// return_KanjoKoCode, return_KanjoKMCode: the code is empty when there is no
// such account or the read failed (the result carries its box).
Result return_KanjoKoCode(const QString& kmcode, const QString& kanname, QString& kocode);
Result return_KanjoKMCode(const QString& kocode, QString& kmcode);

// The code and side of every chart account, for the day's profit.
Result ReadAccountInfo(QHash<QString, AccountInfo>& out);

// The receipts (DAIBUN "1") or payments ("2", "3") grid of a day: one row per
// account with its amount of that day and the description of the voucher's
// cash line for it. A failure carries the box "(set_spread_sheet12)".
enum class CashGrid { Receipts, Payments };
Result ReadCashRows(const QString& cid, CashGrid grid, const DayVoucher& shown, QList<CashRow>& rows);

// A transfer line of the day as the transfer grid shows it, with the
// sub-account list of each side's account.
struct LoadedTransfer {
  TransferRow row;
  bool debitSubListed = false;   // the debit sub-account cell gets a list
  QString debitSubList;
  bool creditSubListed = false;
  QString creditSubList;
};
// The day's transfer lines (SISYU "1") in voucher and line order. An account
// or sub-account that is no longer in the chart shows as its code with
// "没有科目", and the line keeps its keys. A failure carries the box
// "(set_start_spread)".
Result ReadTransferLines(const QString& cid, const DayVoucher& shown, const SheetLists& lists,
                         QList<LoadedTransfer>& lines);

// What the day sheet shows of one voucher: the lists its cells offer, the
// chart's accounts for the day's profit, the cash rows and the transfer
// lines.
struct DayContent {
  DayVoucher voucher;
  SheetLists lists;
  QHash<QString, AccountInfo> accounts;
  QList<CashRow> receipts;
  QList<CashRow> payments;
  QList<LoadedTransfer> transfers;
};

// Reads the day of voucher in the sheet's order (lists, accounts, receipts,
// payments, transfer lines): the first failed read's boxes, after those of
// the reads that went on before it.
Result ReadDayContent(const QString& cid, const DayVoucher& voucher, DayContent& out);

// What the day sheet saves for the shown voucher.
struct DaySave {
  DayVoucher voucher;  // the shown voucher: its DENCODE and DENDAY decide where everything goes
  QList<CashRow> receipts;
  QList<CashRow> payments;
  QList<TransferRow> transfers;
  Rate rate;
  QString cashAccount;  // AICODE of the books record
};

// The save of "确 定": after the checks, in one transaction: the day's amount
// of every cash-grid account into T_DAY_TORAN, the voucher's lines deleted
// and written again (cash-grid lines, then transfer lines), the voucher
// marked saved with its closing balance and rate, the change carried into
// the later days, the month marked stale. Any failure rolls everything back.
// Saved: ok, with the day's closing balance in closing (and the boxes of a
// step that went on, if any). It is refused (Result::refused, nothing
// written) by the checks, or when an amount or a total would leave its range
// (Money::amountLimit(), Money::totalLimit()); isDatabaseInUse when the
// database file was held by another program past the driver's timeout. A
// database file that cannot be written, or a full disk, fails with the one
// box that names the file and what to do (db::DatabaseFileProblem).
Result SaveDay(const QString& cid, const DaySave& in, Money& closing);

// Whether the voucher has journal lines; a failure carries the box
// "(cmdDelete_Click)".
Result VoucherHasLines(const QString& cid, const QString& dencode, bool& hasLines);

// The clear of "删 除", in one transaction: the voucher's lines deleted, the
// voucher back to unsaved with its opening balance as closing balance and
// rate 0, the change carried into the later days, the day's column of every
// T_DAY_TORAN row of its month set to 0, the emptied day read into emptied
// (ReadDayContent), the month marked stale. Any failure, the read's
// included, rolls everything back and leaves emptied as it was.
Result ClearDay(const QString& cid, const DayVoucher& shown, DayContent& emptied);

}  // namespace quilbo::entry
