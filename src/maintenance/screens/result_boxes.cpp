#include "maintenance/screens/result_boxes.h"

#include "platform/ui/messages.h"

namespace quilbo::maintenance {

bool ShowResult(const Result& result) {
  for (const Report& r : result.reports()) {
    if (r.kind == Report::Kind::Message) ui::ShowMessage(r.text, ui::Icon::None);
    else ui::ShowStandardError(r.number, r.text, r.procedure);
  }
  return result.ok();
}

bool AskToReadUnchecked(const QString& warning) {
  return ui::ShowMessage(warning + QStringLiteral("\r\n\r\n是否仍要读入这些文件？"), ui::Icon::Exclamation,
                         ui::Buttons::YesNo, ui::Answer::No) == ui::Answer::Yes;
}

}  // namespace quilbo::maintenance
