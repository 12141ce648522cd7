#pragma once
// The year work without its questions and retries: the bare load of the
// archived year, for the switch to the previous year, and the bare return
// and initialisation, for their operations with questions; and for tests
// that plant a fault in the work alone. Nothing else calls them: the load
// goes over the current year without copying it first, and none asks the
// user anything.
#include <QString>

#include "maintenance/backup_reader.h"
#include "maintenance/year_end.h"
#include "platform/db/result.h"

namespace quilbo::maintenance {

// Working tables of the set cid replaced from its archive (the current year must
// already be saved in the Temp folder). Succeeds after the commit; else a
// rollback and the standard error box naming "(cmdPerYear_Click)".
Result SwitchToPreviousYearWithoutCopy(const QString& cid);

// The loaded previous year of the set cid saved back into the archive and
// the current year read back from the Temp folder, its opening balances
// recomputed; the stored switch taken out. Succeeds after the commit; else a
// rollback, the failing step's box and the standard error box naming
// "(reset_now_year_data)".
Result ReturnToCurrentYearNow(const QString& cid, const QString& tempFolder, const QString& startYM,
                              const QString& endYM, const QString& endDate, BooksRecordState* state = nullptr);

// The loaded year's vouchers, lines, daily amounts and totals deleted and the
// opening balances set to 0; the month-closing rows rebuilt. Succeeds after
// the commit; else a rollback and the standard error box naming
// "(cmdSyokika_ClickErr)".
Result InitialiseYearDataNow(const QString& cid, const FiscalYear& year);

}  // namespace quilbo::maintenance
