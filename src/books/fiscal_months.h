#pragma once
// The month lists of the report screens: a set's months of the fiscal year
// in INYM order, up to the year's end month.
#include <QList>
#include <QString>

#include "platform/db/result.h"

namespace quilbo::books {

struct FiscalMonth {
  QString label;  // OUTYM, as the list shows it
  QString key;    // 'yyyy/mm', as the builds take it
};

// The set's months; a failed read comes back as its Result, the box naming
// procedure.
Result FiscalMonthsOfSet(const QString& cid, QList<FiscalMonth>& out, const QString& procedure);

}  // namespace quilbo::books
