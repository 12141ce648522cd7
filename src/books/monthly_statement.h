#pragma once
// The monthly balance sheet "借贷对照表" (report "R_TS") and the monthly
// profit and loss report "损益报表" (report "R_PS") as work tables, without
// widgets: the month's lines of the chart's accounts from the monthly totals
// into T_TOTAL_MEISAI and T_TOTAL1, the statement line engine, the moves and
// removals before printing, and the header row T_PRINTKOMOKU.
//
// Each build is one transaction on the run's connection (the totals refresh
// included): a build that stops leaves the work tables and the totals as
// they were, and a build that succeeds is committed before the report reads
// the file.
//
// The two statements agree with each other and with the ledgers: the balance
// sheet balances (113 = 176), its profit line "(本年利润)" is the profit of
// the year to date as the profit and loss report's 本年利润 gives it, and its
// undistributed profit 353 equals the report's.
#include <QString>

#include "platform/db/result.h"

namespace quilbo::books {

enum class StatementKind {
  BalanceSheet,   // prtTaisyakuTaisyo
  ProfitAndLoss,  // prtSonekiKeisan
};

enum class StatementBuild {
  Built,         // the three tables hold the statement
  NoData,        // a range without lines: "没有符合条件的数据。" is due; nothing changed
  TotalsFailed,  // msum_main failed (the result carries its own box); nothing changed
  Failed,        // a step failed (the result carries its box); nothing changed
};

struct StatementMonth {
  QString firstYM;     // the fiscal year's first month 'yyyy/mm'
  QString ym;          // the month reported on
  QString monthLabel;  // its label 'yyyy年m月', for the header
};

// The set's statement of the month.
Result BuildMonthlyStatement(const QString& cid, StatementKind kind, const StatementMonth& month,
                             StatementBuild& built);

// The report a statement prints, and the name the line engine knows it by.
QString ReportName(StatementKind kind);     // "R_TS", "R_PS"
QString StatementTitle(StatementKind kind); // "借贷对照表", "损益报表"

}  // namespace quilbo::books
