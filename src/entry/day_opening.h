#pragma once
// Opening the day sheet, free of widgets: the books record's dates, the day
// vouchers made up to today, and everything the sheet shows of a day, read
// in one transaction that asks nothing while it is open.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "entry/day_entry.h"
#include "entry/day_store.h"
#include "entry/day_vouchers.h"

namespace quilbo::entry {

// CalcDayTotals, with a sum beyond 64 bits coming back as
// DayTotalsOverflow() (out unchanged).
Result SumDayTotals(const QList<Money>& receipts, const QList<Money>& payments, const QList<TransferRow>& transfers,
                    const QString& cashAccount, Money opening, const AccountLookup& accounts, DayTotals& out);

// The books record's dates and accounts the day sheet works with.
struct DaySheetPeriod {
  QString fiscalStart;  // KISYU
  QString entryLimit;   // SIINLDAY
  QString fiscalEnd;    // KIMATU
  QString cashAccount;  // AICODE
  bool rated = false;   // KANCNG 1: the day keeps an exchange rate
};

// What the day sheet's load hands its screen.
struct DayOpening {
  DaySheetPeriod period;
  // The vouchers the sheet may show: the range it was opened with, or the
  // set's whole range once the load made the day vouchers.
  ledger::VoucherRange range;
  DayContent day;
  // Patterns whose day of the month could not be scheduled (see
  // VoucherCreation), for one notice after the load.
  QStringList skippedPatterns;
};

// What the load asks its screen.
struct OpenDayQuestions {
  // The database file another program holds: true loads again.
  std::function<bool()> retryWhileInUse;
};

// The day sheet's load for set cid: the books record read (a set without one
// fails with "没有当前账套的基础信息。" naming procedure), then in one
// transaction the missing day vouchers made (make_new_siwake_data, when
// createDayVouchers, which widens range to the set's whole range), the
// voucher range.maxDenCode looked up (refused "这个凭证不存在。" when there is
// none), its day read and its totals summed. Any failure rolls the vouchers
// back; the whole load is asked again while another program holds the file,
// and cancelled when the retry is declined.
Result OpenDay(const QString& cid, bool createDayVouchers, const ledger::VoucherRange& range, const QString& procedure,
               const OpenDayQuestions& questions, DayOpening& out);

}  // namespace quilbo::entry
