/*
 * Holds the day sheet's save checks, day totals and edit snapshot. Each Check function walks its
 * rows in grid order and returns the refusal of the first failing rule as a Result with box text
 * and title, or an ok Result. CalcDayTotals sums the grids and then walks the transfer rows. It
 * uses ProfitKindOf and ClassifyProfitAccount to move cash and profit by each account's code and
 * side. EditSnapshot keeps each row's texts as shown and answers whether a row has changed since.
 */
#include "entry/day_entry.h"

#include "ledger/amount_range.h"
#include "platform/text/text_routines.h"

namespace quilbo::entry {

namespace {

const QString kQuilbo = QStringLiteral("Quilbo");
const QString kError = QStringLiteral("错误");
const QString kMissingWord = QStringLiteral("没有科目");

// A cell counts when it holds something that reads as a number other than 0.
bool Counts(const QString& text) {
  const QString t = text.trimmed();
  return !t.isEmpty() && text::LeadingNumber(t) != 0.0;
}

// A row counts when any of its six texts counts or its amount is non-zero; an empty amount cell
// counts as zero, and amountText itself is not looked at.
bool RowCounts(const TransferRow& row) {
  for (const QString& t : {row.pattern, row.debit, row.credit, row.debitSub, row.creditSub, row.tekiyo})
    if (Counts(t)) return true;
  return row.amount.value_or(Money()) != Money();
}

// Plain string comparison, so codes of other lengths can fall inside: "52" lies between "500" and
// "549".
bool InRange(const QString& code, const char* from, const char* to) {
  return code >= QLatin1String(from) && code <= QLatin1String(to);
}

}  // namespace

// A blank pattern gives no code, and kept pattern codes win over the shown text. Otherwise the
// code is the pattern text before its first blank.
QString TransferRow::ptcode() const {
  if (pattern.trimmed().isEmpty()) return {};
  if (!patternKr.isEmpty() || !patternKs.isEmpty()) return patternKr + patternKs;
  QString rest;
  return text::SplitAtFirstSpace(pattern, rest);
}

QString MissingAccountText(const QString& code) { return code + QLatin1Char(' ') + kMissingWord; }

// An empty code never matches, so a cell showing only the word is not taken for a missing account.
bool IsMissingAccountText(const QString& text, const QString& code) {
  return !code.isEmpty() && text == MissingAccountText(code);
}

// Each row is checked in a fixed order: debit chosen, credit chosen, amount present, then both
// keys. Every row is checked first, and the 999 balance is checked only after the last row.
Result CheckTransferRows(const QList<TransferRow>& rows) {
  Money debit999, credit999;
  for (const TransferRow& row : rows) {
    const bool counts = RowCounts(row);
    const Money amount = row.amount.value_or(Money());
    if (row.debit.trimmed().isEmpty()) {
      if (counts) return Result::refused(QStringLiteral("未选择借方科目。"), kError);
    } else if (row.debit.trimmed().startsWith(QLatin1String("999"))) {
      // Example: a debit-999 row of 100 and a credit-999 row of 60 leave 100 against 60, and the
      // save is refused below.
      debit999 += amount;
    }
    if (row.credit.trimmed().isEmpty()) {
      if (counts) return Result::refused(QStringLiteral("未选择贷方科目。"), kError);
    } else if (row.credit.trimmed().startsWith(QLatin1String("999"))) {
      credit999 += amount;
    }
    if (amount.isZero() && counts) return Result::refused(QStringLiteral("请输入金额。"), kQuilbo);
    // A row that will be written names both accounts by their keys; a name
    // without its key would post to no account.
    if (!row.debit.trimmed().isEmpty()) {
      // These key checks apply only when the debit text is filled in. A counting row with an empty
      // debit text was already refused above.
      if (row.krkocode.trimmed().isEmpty()) return Result::refused(QStringLiteral("未选择借方科目。"), kError);
      if (row.kskocode.trimmed().isEmpty()) return Result::refused(QStringLiteral("未选择贷方科目。"), kError);
    }
  }
  if (debit999 != credit999) return Result::refused(QStringLiteral("请输入各个分类的借贷金额，使其差值为0。"), kQuilbo);
  return Result();
}

Result CheckCashRows(const QList<CashRow>& receipts, const QList<CashRow>& payments) {
  // Receipts are checked before payments. A row with a zero amount needs no counter account.
  for (const QList<CashRow>* grid : {&receipts, &payments})
    for (const CashRow& row : *grid)
      if (!row.amount.isZero() && row.aicode.trimmed().isEmpty())
        return Result::refused(QStringLiteral("科目“%1”没有设定对方科目，无法保存。").arg(row.name.trimmed()), kQuilbo);
  return Result();
}

Result CheckDayInFiscalYear(const QString& day, const QString& fiscalEnd) {
  // Dates compare as 'yyyy/mm/dd' text. A fiscal end shorter than seven characters disables the
  // check, and the refusal needs both a later day and the same first seven characters (year and
  // month).
  if (fiscalEnd.size() < 7 || day <= fiscalEnd || day.left(7) != fiscalEnd.left(7)) return Result();
  return Result::refused(QStringLiteral("%1 在本年度结束日 %2 之后，与结束日同在一个月。\r\n"
                                        "这一天的凭证会同时计入两个年度，现在不能保存。\r\n"
                                        "请在年底结转之后再输入这一天的数据。")
                             .arg(day, fiscalEnd),
                         kQuilbo);
}

Result CheckAmountRanges(const QList<CashRow>& receipts, const QList<CashRow>& payments,
                         const QList<TransferRow>& transfers) {
  const Money limit = Money::amountLimit();
  auto refused = [&](const QString& where) {
    return Result::refused(ledger::OutOfRangeText(where + QStringLiteral("的金额"), limit), kQuilbo);
  };
  for (const CashRow& row : receipts)
    if (!row.amount.withinAmountRange()) return refused(QStringLiteral("收入科目“%1”").arg(row.name.trimmed()));
  for (const CashRow& row : payments)
    if (!row.amount.withinAmountRange()) return refused(QStringLiteral("支出科目“%1”").arg(row.name.trimmed()));
  // Transfer rows are named 1-based, and an empty amount counts as zero.
  for (qsizetype i = 0; i < transfers.size(); ++i)
    if (!transfers[i].amount.value_or(Money()).withinAmountRange())
      return refused(QStringLiteral("转账第 %1 行").arg(i + 1));
  return Result();
}

Result CheckDayTotals(const DayTotals& t) {
  const Money limit = Money::totalLimit();
  const std::pair<Money, const char*> totals[] = {{t.receipts, "收入小计"}, {t.payments, "支出小计"},
                                                  {t.cashIn, "收入总计"},   {t.cashOut, "支出总计"},
                                                  {t.profit, "当日利润"},   {t.closing, "当日余额"}};
  // The totals are checked in the listed order, and the first one out of range is named.
  for (const auto& [value, name] : totals)
    if (!value.withinTotalRange())
      return Result::refused(ledger::OutOfRangeText(QString::fromUtf8(name), limit), kQuilbo);
  return Result();
}

Result DayTotalsOverflow() {
  return Result::refused(ledger::OutOfRangeText(QStringLiteral("当日合计"), Money::totalLimit()), kQuilbo);
}

ProfitKind ProfitKindOf(const QString& kmcode) {
  static const QStringList income = {"811", "812", "813", "814", "851", "853", "855", "872", "911", "913", "999"};
  static const QStringList expense = {"821", "822", "823", "824", "862", "864", "871", "873", "874", "875", "876"};
  const QString k = kmcode.trimmed();
  // The ranges are tested before the lists, and code 999 counts as income.
  if (InRange(k, "500", "549") || income.contains(k)) return ProfitKind::Income;
  if (InRange(k, "550", "799") || expense.contains(k)) return ProfitKind::Expense;
  return ProfitKind::None;
}

bool ClassifyProfitAccount(const AccountInfo* account, Money amount, bool debitSide, Money& income, Money& expense) {
  if (!account) return false;
  const ProfitKind kind = ProfitKindOf(account->kmcode);
  if (kind == ProfitKind::None) return false;
  const bool debitAccount = account->taikbn.trimmed() == u"0";
  // Example: a debit-side expense account credited with 100 gives -100, so expense drops by 100.
  const Money signedAmount = (debitSide == debitAccount) ? amount : -amount;
  (kind == ProfitKind::Income ? income : expense) += signedAmount;
  return true;
}

DayTotals CalcDayTotals(const QList<Money>& receipts, const QList<Money>& payments, const QList<TransferRow>& transfers,
                        const QString& cashAccount, Money opening, const AccountLookup& accounts) {
  DayTotals t;
  for (Money m : receipts) t.receipts += m;
  for (Money m : payments) t.payments += m;
  t.cashIn = t.receipts;
  t.cashOut = t.payments;
  // Income and expense start from the grid subtotals, and each transfer then adds its debit and
  // credit accounts.
  Money income = t.receipts, expense = t.payments;
  for (const TransferRow& row : transfers) {
    const QString kr = row.krkocode.trimmed(), ks = row.kskocode.trimmed();
    const Money amount = row.amount.value_or(Money());
    if (!cashAccount.isEmpty() && kr == cashAccount) {
      Money a, b;
      // Fresh a and b keep this classification out of the day's profit. A credited income account
      // adds +100 and a credited debit-side expense adds 0-(-100); either way cash grows by 100.
      // Otherwise the plain amount is added.
      t.cashIn += ClassifyProfitAccount(accounts(ks), amount, false, a, b) ? a - b : amount;
    }
    if (!cashAccount.isEmpty() && ks == cashAccount) {
      // Cash paid out: an expense debited (or income given back) moves
      // cash out by the amount, the mirror of cash received above.
      Money a, b;
      t.cashOut += ClassifyProfitAccount(accounts(kr), amount, true, a, b) ? b - a : amount;
    }
    ClassifyProfitAccount(accounts(kr), amount, true, income, expense);
    ClassifyProfitAccount(accounts(ks), amount, false, income, expense);
  }
  t.profit = income - expense;
  t.closing = opening + t.cashIn - t.cashOut;
  return t;
}

void EditSnapshot::record(int row, const QStringList& texts) {
  // Rows below 1 are ignored, and skipped rows are padded with empty lists so that row stays at
  // index row-1.
  if (row < 1) return;
  while (rows_.size() < row) rows_.append(QStringList());
  rows_[row - 1] = texts;
}

bool EditSnapshot::differs(int row, const QStringList& texts) const {
  const QStringList recorded = (row >= 1 && row <= rows_.size()) ? rows_[row - 1] : QStringList();
  const qsizetype n = std::max(recorded.size(), texts.size());
  // Missing entries read as empty strings, so {"a"} and {"a",""} do not differ.
  for (qsizetype i = 0; i < n; ++i)
    if (recorded.value(i) != texts.value(i)) return true;
  return false;
}

}  // namespace quilbo::entry
