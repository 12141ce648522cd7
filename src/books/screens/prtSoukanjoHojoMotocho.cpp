/*
 * Prints the sub-ledger. After LedgerScreen's range check it builds the general ledger with
 * complete sub-account totals and requires rows in T_SKANMT_OUT. It then builds the sub-ledger
 * from it, requires rows in T_SKANSUBMT_OUT, writes the header and hands R_HOJOMOTOTYO to the
 * printer. Each database step is repeated while the file is held. An empty table shows the no-data
 * message and ends the print.
 */
#include "books/screens/prtSoukanjoHojoMotocho.h"

#include <QComboBox>
#include <QPushButton>

#include "books/screens/retried_print_step.h"
#include "platform/core/run_state.h"
#include "screen_platform/report/print_access_report.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::books {

prtSoukanjoHojoMotocho::prtSoukanjoHojoMotocho()
    : LedgerScreen(Design{
          QStringLiteral("prtSoukanjoHojoMotocho"),
          QStringLiteral("辅助账"),
          QStringLiteral("辅助账打印预览。"),
          QStringLiteral("打印辅助账。"),
          QStringLiteral("账目预览(D)"),
          QStringLiteral("查看辅助账目。"),
          QStringLiteral("指定对象年月和科目名称。"),
          QStringLiteral("指定的科目出现错误\n请重新选择一次"),
          QStringLiteral("把输入的交易内容作为辅助账打印。\n用A4纸打印。\n"
                         "在下拉框中选择日期，单击“打印预览”就会显示一览表。"),
          QStringLiteral("如果要修改在打印预览里看到的数据，\n选择想要修改的科目名后单击“账目预览”，\n"
                         "进入账目预览画面即可修改。"),
      },
      ledger::SubAccountTotals::Complete) {}

void prtSoukanjoHojoMotocho::print_data(int mode) {
  SingleAccountMode = false;
  if (!LedgerRangeCheck()) return;
  ui::BusyCursor busy;
  const LedgerBook book(Run().CurrentCID, chosenRange());
  LedgerBuild built = LedgerBuild::Failed;
  const QString cancelMeaning = PrintCancelMeaning(mode);
  ui::ShowResult(
      RetriedPrintStep(cancelMeaning, [&] { return book.buildGeneralLedger(built, ledger::SubAccountTotals::Complete); }));
  // Anything but Built ends quietly; any box was already shown by ShowResult above.
  if (built != LedgerBuild::Built) return;
  const QString none = QStringLiteral("没有符合条件的数据。");
  // Rows of a work table; a failed count is shown and ends the print.
  auto rowsOf = [&](const QString& table, qint64& rows) {
    const Result counted =
        RetriedPrintStep(cancelMeaning, [&] { return WorkTableRows(table, rows, QStringLiteral("print_data")); });
    if (!counted) {
      busy.restore();
      ui::ShowResult(counted);
    }
    return counted.ok();
  };
  qint64 rows = 0;
  if (!rowsOf(QStringLiteral("T_SKANMT_OUT"), rows)) return;
  if (rows == 0) {
    busy.restore();
    ui::ShowMessage(none);
    return;
  }
  // The sub-ledger is built only once the general ledger holds rows, since it is derived from that
  // table.
  if (!ui::ShowResult(RetriedPrintStep(cancelMeaning, [&] { return book.buildSubLedger(); }))) return;
  if (!rowsOf(QStringLiteral("T_SKANSUBMT_OUT"), rows)) return;
  if (rows == 0) {
    busy.restore();
    ui::ShowMessage(none);
    return;
  }
  if (!ui::ShowResult(RetriedPrintStep(cancelMeaning, [&] {
        return WriteLedgerHeader(cmbTaisyoNenTuki1->currentText(), cmbTaisyoNenTuki2->currentText());
      })))
    return;
  report::PrintAccessReport(Run().AppFolder + QStringLiteral("Ruzuzi.mdb"), QStringLiteral("R_HOJOMOTOTYO"), mode);
  // The account-view button becomes usable only after a report has been handed over.
  cmdDataHyoji->setEnabled(true);
}

}  // namespace quilbo::books
