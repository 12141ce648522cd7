#pragma once
// The chart of accounts of the current set as the chart screen and the
// account editor see it: the classification tree, the posting accounts under
// a node, the write-back of one account and the flattened chart for the
// printed list. No widgets; every value reaches SQL as a bound parameter.
#include <QString>
#include <functional>
#include <vector>

#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::master {

// A classification node (SYORIKBN "2") as the node lists show it.
struct ChartNode {
  QString code;  // KOCODE, "0##"
  QString name;  // KANNAME
};

// One account as the chart screen's grid holds it and as the account editor
// hands it back: the values save_data writes.
struct ChartAccount {
  QString kocode;   // internal code, fixed
  QString kmcode;   // the user's account code
  QString kanname;
  qint64 jun = 0;   // order number
  QString hojoset;  // "Y" / "N"
  QString taikbn;   // side, read only
};

// The nodes in use directly under parent ("000" for the major nodes), in
// KOCODE order. A failure carries the standard error box naming procedure.
Result ReadChildNodes(const QString& parent, std::vector<ChartNode>& nodes, const QString& procedure);

// The posting accounts in use with an account code directly under the node,
// in account-code order. A failure carries the standard error box naming
// procedure.
Result ReadNodeAccounts(const QString& node, std::vector<ChartAccount>& accounts, const QString& procedure);

// The account of that internal code as the chart holds it now, or an empty
// kocode when there is none. For the logic's own operations. Throws Failure.
ChartAccount ReadChartAccount(const QString& kocode);

// Writes the account's code, name, order number and sub-account flag, and
// siyou ("Y" in use, "N" deleted), into T_KANJO and the set's T_KISYUZAN
// row. Opens no transaction: the caller's covers it. A failure
// carries the standard error box naming "(save_data)".
Result save_data(const QString& cid, const ChartAccount& account, const QString& siyou);

// Deletes an account once confirm() (asked first, with no transaction open)
// agrees: its code and name become empty and it goes out of use, and the
// opening month is marked stale, in one transaction. A declined question is
// the user's cancel. An account with journal lines this year or a non-zero
// opening balance is refused, nothing changed. A failure rolls back and
// carries the standard error box naming "(cmdDelete_Click)".
Result DeleteChartAccount(const QString& cid, const ChartAccount& account, const std::function<bool()>& confirm);

// Rebuilds WK_KANJO_PRINT from the chart: every account in use with an
// account code under a minor, a middle or a major node, with the names of
// its nodes and of its counter account. One transaction, committed before
// the report reads the table. A failure rolls back and carries the standard
// error box naming procedure.
Result FillKanjoPrint(const QString& procedure);

// The fixed name of the chart list report.
inline const QString kChartListReport = QStringLiteral("R_KANJO_LISTH");

}  // namespace quilbo::master
