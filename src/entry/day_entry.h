#pragma once
// What the day sheet holds for one day, free of widgets: the rows of the
// receipts, payments and transfer grids, the checks before a save, the day
// totals with the day's profit, and the snapshot that tells whether the day
// was edited.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::entry {

// One row of the receipts or payments grid: one account of the chart.
struct CashRow {
  QString name;     // KANNAME
  Money amount;     // the day's amount; an emptied cell counts 0
  QString tekiyo;   // description text
  QString kocode;   // the account
  QString kmcode;   // its user code
  QString tecode;   // description number of the day's line, as loaded
  QString aicode;   // counter account (the cash account)
  QString taikbn;   // "0": the account is on the debit side
};

// One row of the transfer grid.
struct TransferRow {
  QString pattern;    // pattern code, a blank, the pattern name
  QString debit;      // KMCODE, a blank, KANNAME
  QString credit;
  QString debitSub;   // HOCODE, a blank, HONAME
  QString creditSub;
  QString amountText; // the amount as shown
  std::optional<Money> amount;  // empty cell: none
  QString tekiyo;
  QString krkocode;   // the debit account's KOCODE
  QString kskocode;
  QString patternKr;  // the chosen pattern's two codes, kept apart
  QString patternKs;
  QString keptKrHo;   // sub-account keys of a loaded line whose sub-account
  QString keptKsHo;   // is gone; used only while the cell shows it missing

  // The texts of the shown columns 1 to 7.
  QStringList texts() const { return {pattern, debit, credit, debitSub, creditSub, amountText, tekiyo}; }
  // The stored ptcode: the pattern's two codes run together.
  QString ptcode() const;
};

// The text a grid cell shows for an account or sub-account that is no longer
// in the chart: its code and this word.
QString MissingAccountText(const QString& code);
bool IsMissingAccountText(const QString& text, const QString& code);

// The checks before a save return ok, or the refusal (its box and title) of
// the first thing they refuse.

// CheckTransferRows: every row with anything in it needs both accounts and
// an amount; the amounts on the compound-entry account 999 must balance.
Result CheckTransferRows(const QList<TransferRow>& rows);

// An amount on a cash-grid account without a counter account would move the
// cash balance without any journal line: refused.
Result CheckCashRows(const QList<CashRow>& receipts, const QList<CashRow>& payments);

// A day after the fiscal year's end that still lies in the end's month:
// that month's totals would count it in the closing year while it belongs
// to the next, and the year-end could not run. It is entered once the
// year-end has carried the books into the next year.
Result CheckDayInFiscalYear(const QString& day, const QString& fiscalEnd);

// Every amount of the three grids within +-Money::amountLimit(); the first
// one beyond it is refused.
Result CheckAmountRanges(const QList<CashRow>& receipts, const QList<CashRow>& payments,
                         const QList<TransferRow>& transfers);

// How an account counts in the day's profit, by its user code.
enum class ProfitKind { None, Income, Expense };
ProfitKind ProfitKindOf(const QString& kmcode);

struct AccountInfo {
  QString kmcode;
  QString taikbn;  // "0" debit side
};
using AccountLookup = std::function<const AccountInfo*(const QString& kocode)>;

// ClassifyProfitAccount: adds amount to income or expense by the account's
// kind; added when it stands on its own side (a debit-side account debited,
// a credit-side one credited), subtracted otherwise. False (and nothing
// changed) for an account that is neither or unknown.
bool ClassifyProfitAccount(const AccountInfo* account, Money amount, bool debitSide, Money& income, Money& expense);

struct DayTotals {
  Money receipts;  // 收入小计
  Money payments;  // 支出小计
  Money cashIn;    // 收入总计
  Money cashOut;   // 支出总计
  Money profit;    // 当日利润
  Money closing;   // 当日余额
  bool operator==(const DayTotals&) const = default;
};

// CalcDayTotals: grid sums, the cash moved by transfer lines touching the
// cash account, the profit of the day and the closing cash balance.
DayTotals CalcDayTotals(const QList<Money>& receipts, const QList<Money>& payments, const QList<TransferRow>& transfers,
                        const QString& cashAccount, Money opening, const AccountLookup& accounts);

// Every total of the day and its closing balance within
// +-Money::totalLimit().
Result CheckDayTotals(const DayTotals& totals);
// A day whose totals cannot even be summed (a sum beyond 64 bits).
Result DayTotalsOverflow();

// The texts of a grid's compared cells as they stood when the day was shown
// (or a row was added). Any number of rows.
class EditSnapshot {
 public:
  void clear() { rows_.clear(); }
  // Records the texts of a row (1-based).
  void record(int row, const QStringList& texts);
  // True when the texts differ from the recorded ones; a row never recorded
  // counts as empty.
  bool differs(int row, const QStringList& texts) const;
  int rowCount() const { return static_cast<int>(rows_.size()); }

 private:
  QList<QStringList> rows_;
};

}  // namespace quilbo::entry
