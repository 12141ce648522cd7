#include "maintenance/screens/runDatain.h"

#include <QPushButton>
#include <optional>

#include "maintenance/screens/FileDialog.h"
#include "maintenance/screens/result_boxes.h"
#include "platform/core/run_state.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::maintenance {

runDatain::runDatain()
    : MonthFileScreen(Design{"runDatain", QStringLiteral("单月数据表恢复"),
                             QStringLiteral("进行指定年月的账套数据恢复处理。选择年月后，请按开始键。"), "cmdStr",
                             QStringLiteral("开始恢复(S)"), QStringLiteral("恢复指定月份的数据。"),
                             QStringLiteral("单月数据表恢复中！！")}) {
  cmdStr = startButton();
}

void runDatain::cmdStr_Click() {
  const std::optional<MonthChoice> month = chosenMonth();
  if (!month) return;
  ui::ShowMessage(QStringLiteral("请指定恢复数据的路径。"));
  const PickResult picked = FileDialog::pick(this, MonthImportPattern(Run().CurrentCID, month->fileMonth()));
  // The keys reach this screen again once the picker is gone.
  activateWindow();
  if (!picked.ok) return;
  std::optional<ui::BusyCursor> busy;
  MonthImportQuestions questions;
  questions.working = [&] {
    busy.emplace();
    showWorking(true);
  };
  // The working label shows only while the files are read, never behind a box.
  questions.waiting = [&] {
    busy.reset();
    showWorking(false);
  };
  questions.readUnchecked = AskToReadUnchecked;
  questions.retryWhileInUse = ui::RetryQuestion(QStringLiteral("不恢复数据"));
  // A refusal shows as its notice with its own title.
  if (!ui::ShowResult(ImportMonthFromFolder(Run().CurrentCID, picked.folderWithSeparator(), *month, questions))) return;
  ui::ShowMessage(QStringLiteral("数据恢复成功！"), ui::Icon::Information);
  cmdBack->setFocus();
}

}  // namespace quilbo::maintenance
