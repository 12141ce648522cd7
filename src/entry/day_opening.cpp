/*
 * Loads the day sheet for a set. It first reads the period fields from the books record, then in
 * one database transaction it can create the day vouchers, looks up the newest voucher in the
 * range, reads that voucher's day content and checks that the day's totals can be summed. Each
 * attempt builds a local DayOpening and copies it to out only after the commit, so a failed
 * attempt leaves the caller's value as it was. OpenDay passes each attempt to RetriedWhileInUse
 * together with the screen's retry question.
 */
#include "entry/day_opening.h"

#include "entry/day_vouchers_internal.h"
#include "ledger/books_record.h"
#include "platform/db/connection.h"
#include "platform/text/text_routines.h"

namespace quilbo::entry {

Result SumDayTotals(const QList<Money>& receipts, const QList<Money>& payments, const QList<TransferRow>& transfers,
                    const QString& cashAccount, Money opening, const AccountLookup& accounts, DayTotals& out) {
  try {
    out = CalcDayTotals(receipts, payments, transfers, cashAccount, opening, accounts);
    return Result();
  } catch (const MoneyOverflow&) {
    // A MoneyOverflow thrown by CalcDayTotals becomes a result here, so out keeps its previous
    // value.
    return DayTotalsOverflow();
  }
}

namespace {

Result ReadPeriod(const QString& procedure, DaySheetPeriod& out) {
  ledger::BooksRecordCopy copy;
  if (Result read = ResultOf(procedure, [&] { copy = ledger::ReadBooksRecordCopy(); }); !read) return read;
  if (!copy.found) return Result::error(kOwnError, QStringLiteral("没有当前账套的基础信息。"), procedure);
  out.fiscalStart = copy.kisyu.trimmed();
  out.entryLimit = copy.siinlday.trimmed();
  out.cashAccount = copy.aicode.trimmed();
  out.fiscalEnd = copy.kimatu.trimmed();
  // The flag is set only when KANCNG's leading number is exactly 1; for example, "1" sets it and
  // "2" leaves it false.
  out.rated = text::LeadingNumber(copy.kancng) == 1.0;
  return Result();
}

// One attempt at the load: its transaction is committed or rolled back
// before it returns.
Result OpenDayOnce(const QString& cid, bool createDayVouchers, const ledger::VoucherRange& range,
                   const QString& procedure, DayOpening& out) {
  DayOpening opening;
  opening.range = range;
  if (Result read = ReadPeriod(procedure, opening.period); !read) return read;
  const DaySheetPeriod& period = opening.period;
  Result result;
  try {
    db::Transaction transaction;
    if (createDayVouchers) {
      const VoucherCreation created = make_new_siwake_data(cid, period.fiscalStart, period.entryLimit);
      // Returning here skips commit, so the vouchers just created are not kept.
      if (!result.add(created.result)) return result;
      opening.skippedPatterns = created.skippedPatterns;
      // The lookup below uses the range the creation returned, not the range the caller passed.
      opening.range = created.range;
    }
    const VoucherLookup newest = FindDayVoucher(cid, VoucherColumn::DENCODE, opening.range.maxDenCode);
    // A refusal rather than an error, and the vouchers made above are dropped with the uncommitted
    // transaction.
    if (newest.found < 1) return result.add(Result::refused(QStringLiteral("这个凭证不存在。")));
    if (!result.add(ReadDayContent(cid, newest.voucher, opening.day))) return result;
    // A day whose totals cannot be summed is not opened.
    QList<Money> receipts, payments;
    for (const CashRow& r : opening.day.receipts) receipts << r.amount;
    for (const CashRow& r : opening.day.payments) payments << r.amount;
    QList<TransferRow> transfers;
    for (const LoadedTransfer& l : opening.day.transfers) transfers << l.row;
    // The lookup lambda hands out pointers into this hash, which stays alive for the whole sum.
    const QHash<QString, AccountInfo>& accounts = opening.day.accounts;
    DayTotals totals;
    // The summed totals are discarded; only the check matters, with the voucher's ydayzan as the
    // opening balance.
    if (!result.add(SumDayTotals(receipts, payments, transfers, period.cashAccount, newest.voucher.ydayzan,
                                 [&](const QString& k) -> const AccountInfo* {
                                   auto it = accounts.constFind(k);
                                   return it == accounts.constEnd() ? nullptr : &*it;
                                 },
                                 totals)))
      return result;
    transaction.commit();
  } catch (const Failure& e) {
    return result.addError(e, procedure);
  }
  out = opening;
  return result;
}

}  // namespace

Result OpenDay(const QString& cid, bool createDayVouchers, const ledger::VoucherRange& range, const QString& procedure,
               const OpenDayQuestions& questions, DayOpening& out) {
  return RetriedWhileInUse([&] { return OpenDayOnce(cid, createDayVouchers, range, procedure, out); },
                           [&] { return questions.retryWhileInUse && questions.retryWhileInUse(); });
}

}  // namespace quilbo::entry
