#pragma once
// Monthly and cumulative totals per account (T_TUKIKAN) and per account and
// sub-account (T_TUKIHOJO), rebuilt from the journal lines and the opening
// balances of one set as far as the month-closing state says they are
// stale.
//
// msum_main is the only entry the screens call. It opens no transaction of
// its own (the year-end runs it inside its transaction) but works inside a
// savepoint: a run that fails leaves the totals, the month-closing flags and
// the check month exactly as they were before it started, so the next call
// does the whole work again. A failed step returns the standard error box
// naming it, and msum_main returns that step's Result. A failure of
// msum_main's own statements returns the plain notice "月次总计出现异常。".
// Inside the caller's transaction, a trouble of the database file itself
// (held by another program, unwritable, full, an I/O error) is thrown on
// instead: the transaction's owner says what it is.
#include <QString>

#include "ledger/month_closing.h"
#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::ledger {

// Rebuilds the totals of set cid so that they are valid at toYM. fromYM
// is the first fiscal month; the opening month is its year followed by
// "/00". SubAccountTotals::Complete (the sub-ledger, the year-end) also
// completes the sub-account cumulative totals at toYM.
Result msum_main(const QString& cid, const QString& fromYM, const QString& toYM,
                 SubAccountTotals subAccounts = SubAccountTotals::Leave);

// ---- The steps of msum_main, in the order it runs them, each on set cid. ----

// Collects month ym of the journal lines into T_TUKIKAN for one side:
// koField "KRKOCODE" with kinField "KRKIN", or "KSKOCODE" with "KSKIN". Each
// account gets an all-zero opening row when it has none.
Result msum_to_tukikanjo(const QString& cid, const QString& openYM, const QString& ym, const QString& koField,
                         const QString& kinField);
// The same into T_TUKIHOJO per account and sub-account (hoField "KRHOKOCODE"
// or "KSHOKOCODE"); lines without an account or sub-account on that side are
// left out.
Result msum_to_tukihojo(const QString& cid, const QString& openYM, const QString& ym, const QString& koField,
                        const QString& hoField, const QString& kinField);

// Cumulative totals at ym: KRRUI/KSRUI = the sums of KRTOTAL/KSTOTAL of the
// same account (or pair) up to ym, the opening month included. The plain
// members insert a missing row at ym with zero month totals; the members
// ending in 0 only update rows that exist.
Result msum_update_tukikanjo(const QString& cid, const QString& ym);
Result msum_update_tukihojo(const QString& cid, const QString& ym);
Result msum_update_tukikanjo0(const QString& cid, const QString& ym);
Result msum_update_tukihojo0(const QString& cid, const QString& ym);

// Opening-month rows from the opening balances, on the account's own side
// (TAIKBN "0" debit, else credit).
struct AccountOpening {
  QString kocode;
  QString taikbn;
  Money kisyuzan;
};
struct SubAccountOpening {
  QString kankocode;
  QString hokocode;
  QString taikbn;  // the owning account's side
  Money kisyuzan;
};
Result msum_new_tukidata(const QString& cid, const QString& openYM);
// One opening row each; true when inserted. Errors reach the caller.
bool msum_new_tukikanjo(const QString& cid, const AccountOpening& record, const QString& openYM);
bool msum_new_tukihojo(const QString& cid, const SubAccountOpening& record, const QString& openYM);

// Rolls the month totals of fromYM..toYM up into the summary accounts' rows
// at toYM.
Result msum_syukei(const QString& cid, const QString& fromYM, const QString& toYM);
// The rows of 353 (undistributed profit), 348 (profit of the period) and
// the opening row of 171, from the balance-sheet totals 113 and 176, for
// every month at which 113 has a row between openYM and toYM.
Result msum_misyobunrieki(const QString& cid, const QString& openYM, const QString& toYM);

}  // namespace quilbo::ledger
