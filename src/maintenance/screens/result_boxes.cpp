/*
 * Adds the "read anyway?" question after the restore's warning and asks it in a Yes/No box.
 */
#include "maintenance/screens/result_boxes.h"

#include "screen_platform/ui/messages.h"

namespace quilbo::maintenance {

bool AskToReadUnchecked(const QString& warning) {
  return ui::ShowMessage(warning + QStringLiteral("\r\n\r\n是否仍要读入这些文件？"), ui::Icon::Exclamation,
                         ui::Buttons::YesNo, ui::Answer::No) == ui::Answer::Yes;
}

}  // namespace quilbo::maintenance
