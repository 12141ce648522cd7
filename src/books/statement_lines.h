#pragma once
// The statement line engine: the derived lines of the monthly balance sheet
// and profit and loss report, computed from other lines of the two work
// tables T_TOTAL_MEISAI (detail lines) and T_TOTAL1 (summary lines). No
// widgets; it writes nothing but these two tables and opens no transaction
// (the statement builds run it inside theirs).
//
// Amounts of a line, all on the line's own side (TAIKBN of its account):
// MAEKURI the balance brought forward, KRTOTAL and KSTOTAL the month's debit
// and credit, ZAN the balance at the month's end.
//
// One rule for every computed line, so that its figures agree with each
// other and with the lines it is made of:
// - its balances are the plus set's balances less the minus set's, column by
//   column (MAEKURI and ZAN alike);
// - a step whose minus lines are accounts of its own side that normally hold
//   the other side's balance (closing inventory, returns and transfers out of
//   the cost section: debit-side accounts that usually hold a credit) adds
//   them with their sign: their usual balance is negative and reduces the
//   section, and a debit balance, which the day sheet accepts as readily,
//   raises it, so the section is the debit less the credit of its accounts
//   and the profit follows the journal whichever side was booked;
// - its month figure is its balance at the month's end less its balance
//   brought forward, placed on its own side (KSTOTAL for a credit-side line)
//   when it grows and on the other side when it shrinks; so on every computed
//   line ZAN = MAEKURI + month figure, as on the lines read from the totals.
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::books {

// The two work tables.
enum class LineTable { Detail, Summary };
QString TableName(LineTable t);  // "T_TOTAL_MEISAI" or "T_TOTAL1"

// Overwrites the four amounts of the table's line with that code (no line,
// nothing written). Throws Failure.
void WriteAmounts(LineTable table, const QString& code, Money maekuri, Money kr, Money ks, Money zan);

// The lines a step adds or subtracts.
struct LineSet {
  enum Kind { Empty, Range, List } kind = Empty;
  QStringList codes;  // Range: first and last code (both included); List: up to eight codes
  static LineSet none() { return {}; }
  static LineSet range(const QString& first, const QString& last) { return {Range, {first, last}}; }
  static LineSet list(QStringList codes) { return {List, std::move(codes)}; }
};

struct LineStep {
  LineTable write;
  LineTable source;
  QString target;
  LineSet plus;
  LineSet minus;
  bool add = false;            // add into the target's amounts instead of setting them
  bool minusWithSign = false;  // add the minus lines with their sign (own side, usually negative)
};

// The fixed line program of the profit and loss report, in its binding
// order: steps 1 to 9 build the cost of sales, the rest the results down to
// the undistributed profit.
const std::vector<LineStep>& LineProgram();
// The steps that run for any report name other than the two statements.
constexpr int kCostSteps = 9;

// One line step on the set's statement: the target line (inserted from the
// chart when missing; a
// code the chart does not hold skips the step), the sums of both sets from
// the source table, the target's new balances and its month figure. A
// failure carries the row writer's own box, or the standard error box
// "(ksum_sonekikesansyo)".
Result ksum_sonekikesansyo(const QString& cid, const LineStep& step);

// The balance-sheet rule: the detail line 348 (the period's profit after
// distributions, as the totals hold it) is added into the summary lines 174,
// 175 and 176, each inserted from the chart when the month has none (a set
// without opening balances has no 174 or 175 of its own), named as the
// balance sheet names its summary lines. A failure carries the standard
// error box "(ksum_taisyakutaisyohyo)" (or the row writer's own).
Result ksum_taisyakutaisyohyo(const QString& cid);

// "借贷对照表" runs the balance-sheet rule; "损益报表" the whole line
// program; any other name its first nine steps. Stops at the first step
// that fails.
Result ksum_main(const QString& cid, const QString& reportName);

// Netting of the result lines 192, 245, 260, 261, 311, 330, 346, 348 and 353
// of T_TOTAL1: the month's debit and credit become their difference, on the
// side of the larger size. A failure carries the standard error box
// "(update_data)".
Result update_data();

// The netting of one pair, as update_data applies it.
void NetOntoOneSide(Money& kr, Money& ks);

// Sets a line's month figure from its balances: ZAN - MAEKURI on its own
// side (creditSide: KSTOTAL), a decrease on the other side.
void MonthFigureFromBalances(bool creditSide, Money maekuri, Money zan, Money& kr, Money& ks);

// Makes sure the table has a line with the code, inserting it for the set
// from the chart with zero amounts and the chart's name ("【name】" when bracketed). False
// when the chart does not hold the code (nothing written). Throws
// Failure; a refused insert throws one that carries the row writer's box
// (Failure::reported).
bool EnsureLine(const QString& cid, LineTable table, const QString& code, bool bracketed = false);

}  // namespace quilbo::books
