#pragma once
// The day vouchers of a set: one T_SIWAKE row per calendar day,
// looked up by day, number or code; their creation up to today with the
// scheduled journal patterns; and the running cash balance carried from a
// changed day into every later day. No widgets: a failure comes back as a
// Result carrying the standard error box, refusals back to the caller.
#include <QString>
#include <QStringList>

#include "ledger/day_balances.h"
#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::entry {

struct DayVoucher {
  QString dencode;  // "0####", the running key
  QString denno;    // voucher number, the same text for day vouchers
  QString denday;   // 'yyyy/mm/dd'
  Money ydayzan;    // cash at the start of the day
  Money dayzan;     // cash at its end
  Rate rate;        // the day's exchange rate
};

// The columns a voucher can be looked up by.
enum class VoucherColumn { DENDAY, DENNO, DENCODE };

struct VoucherLookup {
  int found = 0;  // 1 a voucher, 0 none
  DayVoucher voucher;
};

// The first voucher of set cid whose column equals value, by DENCODE; a
// failed read comes back as its Result, the box naming procedure, and
// leaves out as it was.
Result ReadDayVoucher(const QString& cid, VoucherColumn column, const QString& value, VoucherLookup& out,
                      const QString& procedure);

// The highest line number of a voucher (0 without lines); a failed read
// gives 0 with the standard error box "(get_siwake_meisai_MaxNo)".
Result get_siwake_meisai_MaxNo(const QString& cid, const QString& dencode, int& maxNo);

// "0##" and "0####".
QString LineNumberText(int n);
QString VoucherCodeText(int n);

// A journal pattern of the set. KRCODE and KSCODE are account codes
// (KMCODE); the pair is kept apart, and only the stored ptcode runs the two
// together.
struct JournalPattern {
  QString krcode, kscode, siname, tename, setid, setpt;
  QString ptcode() const { return krcode + kscode; }
  // The pattern list's item: the run-together code, a blank, the name.
  QString item() const { return ptcode() + QLatin1Char(' ') + siname; }
};

// What the creation did besides its result: patterns that could not be
// scheduled because their day of the month is unusable ("KRCODE KSCODE
// SINAME" each), for one notice after the load, and the set's voucher
// range once the vouchers are made.
struct VoucherCreation {
  Result result;
  int created = 0;
  QStringList skippedPatterns;
  ledger::VoucherRange range;
};

// make_new_siwake_data: appends the missing day vouchers of set cid
// from its newest voucher up to today (never past entryLimit), each opening
// and closing with the newest voucher's closing balance, with a zero-amount
// line for every scheduled pattern of its day; a set without vouchers first
// gets voucher "00001" on fiscalStart with the opening cash balance. Then
// reads the set's voucher range into range. Runs inside the caller's
// transaction; a failed result carries the boxes (the caller rolls back).
VoucherCreation make_new_siwake_data(const QString& cid, const QString& fiscalStart, const QString& entryLimit);

// The set's first voucher "00001" on fiscalStart, opening and closing with
// the opening cash balance and rate of the cash account, without pattern
// lines. Runs inside the caller's transaction; a failure carries the
// writer's box (after get_Kisyuzan's, whose failure reads as zero).
Result WriteFirstVoucher(const QString& cid, const QString& fiscalStart);

// Carries the closing balance of day into the next voucher after it and
// every later one, so each later day opens where the previous one closed.
// Runs inside the caller's transaction.
Result CarryDayBalance(const QString& cid, const QString& day);

}  // namespace quilbo::entry
