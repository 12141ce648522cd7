#pragma once
// The working chart T_KANJO holds the chart of accounts of the current set
// only. The columns that differ from set to set are kept per set in
// T_KISYUZAN; every other column comes from the master chart MT_KANJO.
#include <QString>

#include "platform/db/result.h"

namespace quilbo::shell {

// Makes T_KANJO the chart of the set cid (the set becoming current). On the set's first
// use (no T_KISYUZAN row yet) T_KANJO is rebuilt from MT_KANJO and the set
// gets one T_KISYUZAN row per master-chart row; otherwise the set's own
// values are copied from T_KISYUZAN into T_KANJO (KISYUZAN and JUN empty-to-0)
// and chart rows the set has no own row for take the master chart's values.
// MT_KANJO is only read. Runs inside the caller's transaction; a failure
// carries the standard error box naming "(change_kanjo_data)".
Result change_kanjo_data(const QString& cid);

}  // namespace quilbo::shell
