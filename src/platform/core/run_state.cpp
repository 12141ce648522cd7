/*
 * One function-local RunState serves the whole run. PeriodLabelOf trims GKBN first, so " 1 " gives
 * "第 n 期", while a non-number gives the year form.
 */
#include "platform/core/run_state.h"

namespace quilbo {

RunState& Run() {
  static RunState state;
  return state;
}

QString PeriodLabelOf(const QString& gkbn, const QString& nendosu, const QString& kisyu) {
  bool numeric = false;
  const int kind = gkbn.trimmed().toInt(&numeric);
  if (numeric && kind == 1) return QStringLiteral("第 ") + nendosu.trimmed() + QStringLiteral(" 期");
  return kisyu.left(4) + QStringLiteral("年度");
}

}  // namespace quilbo
