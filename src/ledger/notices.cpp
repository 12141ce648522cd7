#include "ledger/notices.h"

#include <QtGlobal>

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

}  // namespace quilbo::ledger
