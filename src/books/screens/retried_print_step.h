#pragma once
// A step of a report screen's preview or print that reads or writes the
// database file (a check of the range, a build of the work tables, a count,
// the heading): while another program holds the file the screen asks to try
// again, as every other screen does (重试/取消), instead of a box that only
// says so.
#include <QString>
#include <functional>

#include "platform/db/result.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::books {

// What 取消 does at a preview (mode 0) or a print (mode 1).
inline QString PrintCancelMeaning(int mode) {
  return mode == 1 ? QStringLiteral("不打印") : QStringLiteral("不显示打印预览");
}

// Runs step, a function of the logic returning its Result, again each time
// the user answers 重试 to the file being held: its last result, or the
// user's cancel (no box follows).
inline Result RetriedPrintStep(const QString& cancelMeaning, const std::function<Result()>& step) {
  return ui::RetriedWhileDatabaseInUse(step, cancelMeaning);
}

}  // namespace quilbo::books
