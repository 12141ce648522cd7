#pragma once
// The run-wide state every screen shares: one object for the whole run.
#include <QString>

namespace quilbo {

struct RunState {
  QString AppFolder;        // the program folder, ending in a separator
  // Id of the current set; "没有" while none is chosen, as at the start of
  // the run. After every change of the books it is the set the books hold
  // (ledger::TakeRunStateFromBooks), its one writer.
  QString CurrentCID = QStringLiteral("没有");
  QString PeriodLabel;      // "第 n 期" or "yyyy年度"; the middle of every caption
  QString MinDenCode;       // voucher range the day sheet may show
  QString MaxDenCode;
  bool NowYearLoaded = false;  // false while the previous year is switched in
  QString DataMenuTitle;       // the data-processing menu's designed title
  int StartupStatus = 0;       // 0 complete, 1 no connection, 2 loading the sets failed
};

RunState& Run();

// The period label of a books record, the one form every caption shows:
// "第 n 期" for a company (GKBN the number 1), else the first four
// characters of KISYU and "年度".
QString PeriodLabelOf(const QString& gkbn, const QString& nendosu, const QString& kisyu);

}  // namespace quilbo
