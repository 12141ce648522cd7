/*
 * Keeps one process-wide notice handler in a function-local static. Plain notices go to it, or to
 * a Qt warning while none is installed, and ShowThroughHooks routes each report by its kind.
 */
#include "ledger/notices.h"

#include <QtGlobal>

#include "platform/db/db_error.h"

namespace quilbo::ledger {

namespace {
NoticeHandler& Handler() {
  static NoticeHandler h;
  return h;
}
}  // namespace

void SetPlainNoticeHandler(NoticeHandler handler) { Handler() = std::move(handler); }

void ShowPlainNotice(const QString& text) {
  if (Handler()) Handler()(text);
  else qWarning("%s", qPrintable(text));
}

bool ShowThroughHooks(const Result& r) {
  for (const Report& box : r.reports()) {
    if (box.kind == Report::Kind::Message) ShowPlainNotice(box.text);
    else db::ReportStandardError(box.number, box.text, box.procedure);
  }
  return r.ok();
}

}  // namespace quilbo::ledger
