#pragma once
// The annual statements in the year-end filing layout, without widgets: the
// annual profit and profit-distribution statement "利润及利润分配表" (report
// "R_LIRUN", form 年企02表) and the annual balance sheet "资产负债表" (report
// "R_ZICHAN", form 年企01表). Each is a vector of 88 amounts KIN1 to KIN88
// computed from the own-side cumulative balances of T_TUKIKAN through a fixed
// list of rules (kept as data), written into the one-row tables
// P_KESANSYO_E (the year's column) and P_KESANSYO_S (the previous year's, or
// the opening, column).
//
// The annual balance sheet's undistributed profit (KIN84) is the stored 353
// together with what was booked to 171 (the opening undistributed profit)
// during the year: the totals leave such a booking out of 353 although it
// is on the sheet's other side, so without it the sheet would not balance;
// with it KIN84 equals the profit statement's KIN63 and the monthly sheet's
// totals.
#include <QList>
#include <QString>

#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::books {

using AmountVector = QList<Money>;  // 88 amounts, index 0 is KIN1

// The set's profit vector at the month (the year-to-date totals there): rewrites
// P_KESANSYO_S with zeros and P_KESANSYO_E with the vector. Opens no
// transaction (callers that need one, as the year-end, hold it). A failure
// carries the standard error box "(search_table)" or "(set_hyouji_table)",
// or the writer's own; the two tables are then left as they were as far as
// the caller's transaction keeps them.
Result set_hyouji_table(const QString& cid, const QString& ym);

// The vectors alone (for tests and the year-end). Throw Failure.
AmountVector ProfitVector(const QString& cid, const QString& ym);
// The opening column at openYM and the year-end column at endYM.
std::pair<AmountVector, AmountVector> BalanceSheetVectors(const QString& cid, const QString& openYM,
                                                          const QString& endYM);

enum class AnnualKind {
  ProfitStatement,  // prtLirun
  BalanceSheet,     // prtZichan
};

enum class AnnualBuild {
  Built,         // P_KESANSYO_S and P_KESANSYO_E hold the statement's columns
  TotalsFailed,  // msum_main failed (the result carries its boxes): "月次总计出现异常。" is due; nothing changed
  Failed,        // a step failed (the result carries its box); nothing changed
};

// The set's whole fiscal year as loaded (WK_COMPANY's KISYU to KIMATU):
// the totals refresh, both columns (for the profit statement the previous
// year's column is the set's stored vector whose end date is the day before
// the year's start, or zeros), in one transaction.
Result BuildAnnualStatement(const QString& cid, AnnualKind kind, AnnualBuild& built);

QString ReportName(AnnualKind kind);      // "R_LIRUN", "R_ZICHAN"
QString StatementTitle(AnnualKind kind);  // "利润及利润分配表", "资产负债表"

}  // namespace quilbo::books
