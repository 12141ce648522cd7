#pragma once
// The journal book as a work table, without widgets: every journal line of
// a run of day vouchers of a set, voucher by voucher and line by
// line, written into T_SIALL_OUT with both sides' account and sub-account
// codes and names, and the header row of T_PRINTKOMOKU that the report
// "R_SIWAKE_NIKKI" prints with it.
//
// A run of vouchers is given by voucher numbers (DENNO, five digits) and
// days (DENDAY), both ends included: a voucher belongs to it when its number
// and its day both lie inside.
#include <QString>
#include <vector>

#include "platform/db/result.h"

namespace quilbo::books {

struct JournalRange {
  QString fromNumber;  // the first voucher's DENNO, "0####"
  QString toNumber;    // the last voucher's DENNO
  QString firstDate;   // the first voucher's DENDAY 'yyyy/mm/dd'
  QString lastDate;    // the last voucher's DENDAY
};

// A voucher number as the book prints it: the number without leading zeros
// ("00012" gives "12").
QString PrintedVoucherNumber(const QString& number);

// A day voucher as the journal screen lists it.
struct JournalVoucher {
  QString day;  // DENDAY
  int number;   // DENNO as a whole number
};

// The set's day vouchers in day order; a failed read comes back as its
// Result, the box naming procedure.
Result ReadJournalVouchers(const QString& cid, std::vector<JournalVoucher>& out, const QString& procedure);

class JournalBook {
 public:
  // The book of the set's vouchers in the range.
  JournalBook(const QString& cid, JournalRange range) : cid_(cid), range_(std::move(range)) {}

  // Whether the set still holds a voucher with that number and day (the
  // lists may name vouchers that were removed since they were read). A
  // failed read comes back as its Result, the box naming procedure.
  static Result voucherExists(const QString& cid, const QString& number, const QString& day, bool& exists,
                              const QString& procedure);

  // Whether some voucher of the range holds a journal line; a failed read
  // comes back as voucherExists's does.
  Result hasLines(bool& has, const QString& procedure) const;

  // PrintShiwakeDen: rebuilds T_SIALL_OUT (one row per journal line of the
  // range, by voucher key and line number) and writes the header row of
  // T_PRINTKOMOKU (columns 6 and 7 the first and last day, 8 and 9 the
  // first and last voucher number without leading zeros), as one
  // transaction committed before the report reads the file.
  //
  // Each side of a line shows its account's user code and name from the
  // chart: nothing for account "000"; for an account the chart no longer
  // holds, the line's own account key and "没有科目". Its sub-account is
  // looked up by the set, the side's account and its sub-account key, so
  // sub-accounts of different accounts sharing a key stay apart; a blank
  // key or an unknown sub-account shows nothing.
  //
  // Failures carry the standard error box "(PrintShiwakeDen)" (or the
  // header writer's own), with both tables as they were.
  Result build() const;

 private:
  QString cid_;
  JournalRange range_;
};

}  // namespace quilbo::books
