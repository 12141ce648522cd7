#pragma once
// Month-closing state of the current set: which months' totals are stale,
// the fiscal month list, and the working copy of the current books record.
// None of these opens a transaction; the caller's covers them.
#include <QString>
#include <QStringList>

namespace quilbo::ledger {

// Sets SYORIFLG (kind "Kanjo") or SYORIFLGH (any other kind) to flag, and
// SYORIDAY to today, on the current set's months fromYM..toYM.
bool UpdateTukiSimebi(const QString& kind, const QString& flag, const QString& fromYM, const QString& toYM);
// Rebuilds the current set's month-closing rows and its check month.
bool SetTukisimeData(const QString& startYM, const QString& endYM);
// The months msum_main must rebuild up to toYM: 1 with months[1..], 0 when
// none (months[1] = "没有处理" when only the sub-ledger's totals need
// completing), -1 after a failure. months is resized to 14 entries.
int msum_check_tukisime(const QString& fromYM, const QString& toYM, QStringList& months);
// Makes the current set's fiscal month list match startYM..endYM.
bool SetDayInputData(const QString& startYM, const QString& endYM);
// WK_COMPANY, PeriodLabel and both month lists follow the current set.
bool ResetCompanyData();

}  // namespace quilbo::ledger
