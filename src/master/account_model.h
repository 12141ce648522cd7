#pragma once
// The account editor's reads and its store, without widgets: one account of
// the working chart with its state and place in the chart, its sub-accounts,
// the duplicate-code check and the store of everything in one transaction.
#include <QString>
#include <optional>
#include <vector>

#include "master/chart_model.h"
#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::master {

// The account as the editor loads it.
struct AccountRecord {
  ChartAccount account;
  Money kisyuzan;      // opening balance, shown only
  QString syorikbn;    // kind
  QString siyou;       // "Y" in use
  QString buncode;     // parent node
  QString tocode;      // summary account
  QString parentName;  // KANNAME of the parent node, empty when there is none
  QString summaryName; // KANNAME of the summary account, else the account's own name
};

// One sub-account row of the editor's grid (row = HOKOCODE "01".."09").
struct SubAccount {
  QString hokocode;
  QString hocode;
  QString honame;
  Money kisyuzan;
};

// The account of that internal code, or nullopt when the chart has none.
// A failure carries the standard error box naming procedure.
Result ReadAccountRecord(const QString& kocode, std::optional<AccountRecord>& record, const QString& procedure);

// The set's stored sub-accounts of the account, in HOKOCODE order.
// A failure carries the standard error box naming procedure.
Result ReadSubAccounts(const QString& cid, const QString& kocode, std::vector<SubAccount>& subAccounts,
                       const QString& procedure);

// Codes from "500" to "800", compared as text ("55" and "7999" inside, "5"
// and "8000" outside), belong to profit-and-loss accounts that take no
// sub-accounts: the editor neither shows nor replaces theirs.
bool NoSubAccountsByCode(const QString& kmcode);

// The internal code of another account that already uses the account code,
// or an empty text. A failure carries the standard error box naming
// procedure.
Result OtherAccountWithCode(const QString& kmcode, const QString& ownKocode, QString& other,
                            const QString& procedure);

// The opening month of the current set's fiscal year: KISYU's year and "/00".
// For the logic's own operations. Throws Failure.
QString OpeningMonth();

// What leaving the editor stores.
struct AccountEdit {
  ChartAccount account;
  // False when the sub-accounts were never loaded (the "500"-"800" rule):
  // the stored ones and the stored sub-account flag stay as they are.
  bool replaceSubAccounts = true;
  std::vector<SubAccount> subAccounts;  // rows without a name are not stored
};

// Stores the edit in one transaction: the account through save_data (in
// use), its code carried into the set's journal patterns that name
// the old code, its sub-accounts replaced, and the opening month marked stale
// for account and sub-account totals. On failure everything is rolled back
// and the result carries exactly one box (the failing routine's own, or the
// standard error box naming "(update_kanjo_data)"). The stored account,
// as the chart now holds it, comes back in storedAccount on success.
Result StoreAccountEdit(const QString& cid, const AccountEdit& edit, ChartAccount& storedAccount);

}  // namespace quilbo::master
