#pragma once
// The ledger engine has no widgets. The one plain notice it shows itself
// (OK only, no icon, the program's title "Quilbo") goes through this hook:
// the screen layer installs the real box, tests install a recorder.
// Failures of named procedures use db::ReportStandardError instead.
#include <QString>
#include <functional>

#include "platform/db/result.h"

namespace quilbo::ledger {

using NoticeHandler = std::function<void(const QString& text)>;
void SetPlainNoticeHandler(NoticeHandler handler);
void ShowPlainNotice(const QString& text);
// Shows r's boxes through the hooks, in order; true when r succeeded. For
// the callers that still report through the hooks.
bool ShowThroughHooks(const Result& r);

}  // namespace quilbo::ledger
