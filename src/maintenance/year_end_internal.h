#pragma once
// The bare load of the archived year, for the switch to the previous year
// and for tests that plant a fault in the load alone. Nothing else calls it:
// it loads over the current year without copying it first.
#include <QString>

#include "platform/db/result.h"

namespace quilbo::maintenance {

// Working tables of the set cid replaced from its archive (the current year must
// already be saved in the Temp folder). Succeeds after the commit; else a
// rollback and the standard error box naming "(cmdPerYear_Click)".
Result SwitchToPreviousYearWithoutCopy(const QString& cid);

}  // namespace quilbo::maintenance
