#pragma once
// The screens' side of a maintenance Result: its boxes shown in order.
#include <QString>

#include "maintenance/result.h"

namespace quilbo::maintenance {

// Shows every box the result carries (none for a success) and returns
// whether it succeeded.
bool ShowResult(const Result& result);

// The screens' answer to an UncheckedQuestion (restore.h): the warning and
// "read it all the same?", Yes/No, No the default; true for Yes.
bool AskToReadUnchecked(const QString& warning);

}  // namespace quilbo::maintenance
