#pragma once
// Month-closing state of a set (cid, the set the caller works on): which
// months' totals are stale, the fiscal month list, and the working copy of
// the current books record.
// None of these opens a transaction; the caller's covers them. A failure
// returns the standard error box naming the procedure that failed.
#include <QString>
#include <QStringList>

#include "platform/db/result.h"

namespace quilbo::ledger {

// Whether a rebuild of the monthly totals also completes the sub-account
// cumulative totals at its last month (the sub-ledger and the year-end need
// them; the other books leave them marked stale).
enum class SubAccountTotals { Leave, Complete };

// Sets SYORIFLG (kind "Kanjo") or SYORIFLGH (any other kind) to flag, and
// SYORIDAY to today, on the set's months fromYM..toYM.
Result UpdateTukiSimebi(const QString& cid, const QString& kind, const QString& flag, const QString& fromYM,
                        const QString& toYM);
// Rebuilds the set's month-closing rows (the opening month and every fiscal
// month) and its check month (back to the opening month). Failed when any
// row could not be written, so the caller rolls back a partial list; failed
// for an id that is no set id.
Result SetTukisimeData(const QString& cid, const QString& startYM, const QString& endYM);
// The months msum_main must rebuild up to toYM: due 1 with months[1..], 0
// when none (months[1] = "没有处理" when sub-account totals are to be
// completed and only they need completing); due is untouched after a
// failure. months is resized to 14 entries, or more when a 13-month year
// needs them; the entry after the last month is empty.
Result msum_check_tukisime(const QString& cid, const QString& fromYM, const QString& toYM, QStringList& months,
                           int& due, SubAccountTotals subAccounts = SubAccountTotals::Leave);
// Makes the set's fiscal month list match startYM..endYM; the list is
// rebuilt when its first month, its last month or its length differs.
// Failed when any row could not be written, or for an id that is no set id.
Result SetDayInputData(const QString& cid, const QString& startYM, const QString& endYM);
// WK_COMPANY and both month lists follow the set cid, which becomes the
// current set, in the caller's transaction. The run state is not touched:
// the caller's change of the books takes it from them after its commit
// (ledger::BooksChange).
Result ResetCompanyData(const QString& cid);

// The fiscal months from startYM through endYM in order: at least startYM,
// at most 13 (a year that starts mid-month touches 13 month keys). Empty
// when startYM is not a month 'yyyy/mm'.
QStringList FiscalMonths(const QString& startYM, const QString& endYM);
// A set id is two digits; the pseudo rows "P1" and "P2" of T_TUKISIMECHECK,
// which hold the password, never are.
bool IsSetId(const QString& cid);

}  // namespace quilbo::ledger
