#pragma once
// The set's stored annual profit vector after a restore. P_KESANSYO holds
// the vector of the year the set has archived (the next year's previous-year
// column); it is not among the backed-up tables, so a restore, which may
// undo year-ends or bring later ones back, has to make it again from the
// books it restored.
#include "platform/db/result.h"

namespace quilbo::maintenance {

// After the restored books are in the working and archive tables, inside
// the restore's transaction: set cid's stored vector becomes
// - the vector of the archived year, computed as the return to the current
//   year computes it (the archived year loaded into the working tables, its
//   totals and its annual statement, all of which is then undone again, but
//   the vector), dated the archived year's end;
// - while the restored books hold the archived year in the working tables
//   too (a backup made with the previous year switched in), the archive's
//   own stored vector, as the switch to the previous year leaves it;
// - none when the books archive no year, or without the annual statement.
// A failure carries the failing step's boxes; throws Failure.
Result StoreArchivedYearVector(const QString& cid);

}  // namespace quilbo::maintenance
