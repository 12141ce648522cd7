/*
 * Prints the general ledger. After LedgerScreen's range check, PrintSokanjo builds T_SKANMT_OUT,
 * and a zero row count ends the print with the no-data message. Otherwise the header is written
 * from the two chosen month texts and R_KANJYOMOTOTYO goes to the printer, which enables the
 * account-view button.
 */
#include "books/screens/prtSoukanjoMotocho.h"

#include <QComboBox>
#include <QPushButton>

#include "books/screens/retried_print_step.h"
#include "platform/core/run_state.h"
#include "screen_platform/report/print_access_report.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::books {

prtSoukanjoMotocho::prtSoukanjoMotocho()
    : LedgerScreen(Design{
          QStringLiteral("prtSoukanjoMotocho"),
          QStringLiteral("总账"),
          QStringLiteral("总账打印预览。"),
          QStringLiteral("打印总账。"),
          QStringLiteral("帐目预览(D)"),
          QStringLiteral("查看总账。"),
          QStringLiteral("指定对象年月和对象科目名称。"),
          QStringLiteral("科目的指定出现错误。\n请重新选择一次。"),
          QStringLiteral("把录入的交易内容作为总账打印。\n用A4纸打印。\n"
                         "在下拉框中选择日期后单击“打印预览”就会显示一览表。"),
          QStringLiteral("如果要修改在打印预览里看到的数据，\n请选择想要修改的科目名然后单击“账目预览”，\n"
                         "进入账目预览画面即可修改。"),
      }) {}

void prtSoukanjoMotocho::print_data(int mode) {
  SingleAccountMode = false;
  if (!LedgerRangeCheck()) return;
  ui::BusyCursor busy;
  if (!PrintSokanjo(PrintCancelMeaning(mode))) return;
  qint64 rows = 0;
  if (const Result counted = RetriedPrintStep(
          PrintCancelMeaning(mode), [&] { return WorkTableRows(QStringLiteral("T_SKANMT_OUT"), rows, QStringLiteral("print_data")); });
      !counted) {
    // The busy cursor is restored before either box so the box does not show a busy cursor.
    busy.restore();
    ui::ShowResult(counted);
    return;
  }
  if (rows == 0) {
    busy.restore();
    ui::ShowMessage(QStringLiteral("没有符合条件的数据。"));
    return;
  }
  if (!ui::ShowResult(RetriedPrintStep(PrintCancelMeaning(mode), [&] {
        return WriteLedgerHeader(cmbTaisyoNenTuki1->currentText(), cmbTaisyoNenTuki2->currentText());
      })))
    return;
  report::PrintAccessReport(Run().AppFolder + QStringLiteral("Ruzuzi.mdb"), QStringLiteral("R_KANJYOMOTOTYO"), mode);
  cmdDataHyoji->setEnabled(true);
}

}  // namespace quilbo::books
