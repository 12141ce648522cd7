#include "maintenance/screens/runDatain.h"

#include <QPushButton>
#include <optional>

#include "ledger/books_record.h"
#include "maintenance/screens/FileDialog.h"
#include "maintenance/screens/result_boxes.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/ui/BusyCursor.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::maintenance {

runDatain::runDatain()
    : MonthFileScreen(Design{"runDatain", QStringLiteral("单月数据表恢复"),
                             QStringLiteral("进行指定年月的账套数据恢复处理。选择年月后，请按开始键。"), "cmdStr",
                             QStringLiteral("开始恢复(S)"), QStringLiteral("恢复指定月份的数据。"),
                             QStringLiteral("单月数据表恢复中！！")}) {
  cmdStr = startButton();
  connect(&ledger::BooksRecordEvents::instance(), &ledger::BooksRecordEvents::changed, this,
          [this] { refreshCaption(); });
}

void runDatain::cmdStr_Click() {
  const std::optional<MonthChoice> month = chosenMonth();
  if (!month) return;
  ui::ShowMessage(QStringLiteral("请指定恢复数据的路径。"));
  const FilePattern pattern = MonthImportPattern(Run().CurrentCID, month->fileMonth());
  const PickResult picked = FileDialog::pick(this, pattern);
  // The keys reach this screen again once the picker is gone.
  activateWindow();
  if (!picked.ok) return;
  // A pair written half-way is put in order before the files are counted:
  // the earlier pair may wait under hidden names.
  if (!RecoverPickedFolder(picked.folderWithSeparator(), MonthRecordName(LineFileName(Run().CurrentCID, *month))))
    return;
  if (MatchingFiles(picked.folderWithSeparator(), pattern).size() != 2) {
    ui::ShowMessage(QStringLiteral("没有找到符合条件的数据，中止恢复处理。"));
    return;
  }
  Result result;
  {
    // The answer to reading a pair that cannot be checked holds for a try
    // again after the file was in use.
    std::optional<bool> readUnchecked;
    auto import = [&] {
      ui::BusyCursor busy;
      showWorking(true);
      result = ImportMonthFiles(picked.folderWithSeparator(), *month, [&](const QString& warning) {
        if (!readUnchecked) {
          busy.restore();
          // Nothing is read while the question waits.
          showWorking(false);
          readUnchecked = AskToReadUnchecked(warning);
          if (*readUnchecked) showWorking(true);
        }
        return *readUnchecked;
      });
      busy.restore();
      // The working label shows only while the files are read, never behind a box.
      showWorking(false);
    };
    import();
    while (result.isDatabaseInUse() && ui::RetryWhileDatabaseInUse(result, QStringLiteral("不恢复数据")))
      import();
    // A refusal shows as its notice with its own title.
    if (ui::ShowResult(result)) {
      // The period label follows the stored books record again: this
      // screen and the data-processing menu show it.
      ledger::AnnounceBooksRecordChanged();
      ui::ShowMessage(QStringLiteral("数据恢复成功！"), ui::Icon::Information);
      cmdBack->setFocus();
    }
  }
}

}  // namespace quilbo::maintenance
