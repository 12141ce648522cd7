#pragma once
// The maintenance screens' answer to the restore's question.
#include <QString>

namespace quilbo::maintenance {

// The screens' answer to an UncheckedQuestion (restore.h): the warning and
// "read it all the same?", Yes/No, No the default; true for Yes.
bool AskToReadUnchecked(const QString& warning);

}  // namespace quilbo::maintenance
