#include "maintenance/screens/runDataout.h"

#include <QPushButton>

#include "maintenance/screens/FileDialog.h"
#include "maintenance/screens/result_boxes.h"
#include "platform/core/run_state.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::maintenance {

runDataout::runDataout()
    : MonthFileScreen(Design{"runDataout", QStringLiteral("单月数据表备份"),
                             QStringLiteral("进行指定年月的账套数据备份处理。选择年月后，请按开始键。"), "cmdStart",
                             QStringLiteral("开始备份(S)"), QStringLiteral("备份指定月份的数据。"),
                             QStringLiteral("单月数据表备份中！！")}) {
  cmdStart = startButton();
}

void runDataout::cmdStart_Click() {
  const std::optional<MonthChoice> month = chosenMonth();
  if (!month) return;
  bool hasLines = false;
  // The lines read while another program holds the file: asked to try
  // again, as the export itself is.
  const Result read = ui::RetriedWhileDatabaseInUse(
      [&] { return HasExportLines(Run().CurrentCID, *month, hasLines, QStringLiteral("cmdStart_Click")); },
      QStringLiteral("不备份"));
  if (!ui::ShowResult(read)) return;
  if (!hasLines) {
    ui::ShowMessage(QStringLiteral("备份的数据不存在。"), ui::Icon::None);
    cmdBack->setFocus();
    return;
  }
  const QString question = ui::CurrentSetName() +
                           (month->wholeYear() ? QString() : QStringLiteral("  ") + month->fileMonth()) +
                           QStringLiteral("的备份开始。可以吗？");
  if (ui::ShowMessage(question, ui::Icon::Exclamation, ui::Buttons::YesNo, ui::Answer::No) != ui::Answer::Yes) return;

  const PickResult picked = FileDialog::pick(this, MonthExportPattern());
  // The keys reach this screen again once the picker is gone.
  activateWindow();
  if (!picked.ok) {
    cmdBack->setFocus();
    return;
  }
  const Result pair = ui::RetriedWhileDatabaseInUse(
      [&] {
        ui::BusyCursor busy;
        showWorking(true);
        Result written = WriteMonthPair(Run().CurrentCID, picked.folderWithSeparator(), *month);
        busy.restore();
        // The working label shows only while the pair is written, never behind a box.
        showWorking(false);
        return written;
      },
      QStringLiteral("不备份"));
  if (ui::ShowResult(pair)) ui::ShowMessage(QStringLiteral("数据备份成功！"), ui::Icon::Information);
  cmdBack->setFocus();
}

}  // namespace quilbo::maintenance
