#pragma once
// The month lists of the report screens: the current set's months of the
// fiscal year in INYM order, up to the year's end month.
#include <QList>
#include <QString>

namespace quilbo::books {

struct FiscalMonth {
  QString label;  // OUTYM, as the list shows it
  QString key;    // 'yyyy/mm', as the builds take it
};

// Throws Failure.
QList<FiscalMonth> FiscalMonthsOfSet();

}  // namespace quilbo::books
