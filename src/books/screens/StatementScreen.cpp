/*
 * Builds the month row under the statement title and, on load, fills it with the set's fiscal
 * months, leaving none chosen. Preview and print take the chosen month, or the last one when none
 * is chosen. BuildMonthlyStatement fills the work tables for the design's kind, retried while the
 * database file is held. Its outcome decides between a message, silence and handing the kind's
 * report to the report printer. The key of the first listed month travels with the chosen month as
 * firstYM.
 */
#include "books/screens/StatementScreen.h"

#include "books/fiscal_months.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "books/screens/retried_print_step.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/report/print_access_report.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::books {

// The base is built from copies of design's fields before design is moved into design_, so the
// order of these initializers matters. The base must already have set top_ by the end of this
// constructor.
StatementScreen::StatementScreen(Design design)
    : ReportScreen(Buttons{design.name, StatementTitle(design.kind), design.previewTip, design.printTip, design.help}),
      design_(std::move(design)) {
  lblTitle = ui::MakeHeading(design_.titleLabel, "lblTitle");
  lblTitle->setAlignment(Qt::AlignCenter);

  cmbTaisyoNenTuki = new QComboBox(this);
  cmbTaisyoNenTuki->setObjectName(QStringLiteral("cmbTaisyoNenTuki"));
  cmbTaisyoNenTuki->setEditable(false);
  cmbTaisyoNenTuki->setMinimumWidth(170);
  cmbTaisyoNenTuki->setToolTip(design_.monthHint);

  auto* month = new QHBoxLayout;
  month->addStretch();
  month->addWidget(new QLabel(design_.monthLabel, this));
  month->addWidget(cmbTaisyoNenTuki);
  month->addStretch();
  top_->addWidget(lblTitle);
  top_->addLayout(month);
}

// A failed read shows its box and refuses the load. The base's own result is not consulted.
bool StatementScreen::loadScreen() {
  ReportScreen::loadScreen();
  QList<FiscalMonth> months;
  if (!ui::ShowResult(FiscalMonthsOfSet(Run().CurrentCID, months, QStringLiteral("Form_Load")))) return false;
  cmbTaisyoNenTuki->clear();
  for (const FiscalMonth& m : months) cmbTaisyoNenTuki->addItem(m.label, m.key);
  // Index -1 leaves the text blank, which print_data reads as "no choice" and turns into the last
  // month.
  cmbTaisyoNenTuki->setCurrentIndex(-1);
  return true;
}

// mode 0 previews and mode 1 prints, through PrintCancelMeaning and PrintAccessReport alike.
void StatementScreen::print_data(int mode) {
  // A set without fiscal months has nothing to print.
  if (cmbTaisyoNenTuki->count() == 0) return;
  ui::BusyCursor busy;
  // A blank or all-blank text picks the last entry: with twelve months listed, index 11.
  if (text::TrimBlanks(cmbTaisyoNenTuki->currentText()).isEmpty())
    cmbTaisyoNenTuki->setCurrentIndex(cmbTaisyoNenTuki->count() - 1);
  StatementMonth month;
  // The first month's key always comes from entry 0, whatever month is chosen.
  month.firstYM = cmbTaisyoNenTuki->itemData(0).toString();
  month.ym = cmbTaisyoNenTuki->currentData().toString();
  month.monthLabel = cmbTaisyoNenTuki->currentText();
  StatementBuild built = StatementBuild::Failed;
  // built stays Failed unless the build reports otherwise, so a step that never finishes falls
  // through to the silent Failed case.
  const Result result = RetriedPrintStep(
      PrintCancelMeaning(mode), [&] { return BuildMonthlyStatement(Run().CurrentCID, design_.kind, month, built); });
  ui::ShowResult(result);
  // A cancel ends the print with no further box.
  if (result.isCancelled()) return;
  switch (built) {
    case StatementBuild::Built:
      break;
    case StatementBuild::NoData:
      // The cursor is restored before the message so the box does not show a busy cursor.
      busy.restore();
      ui::ShowMessage(QStringLiteral("没有符合条件的数据。"));
      return;
    case StatementBuild::TotalsFailed:
      busy.restore();
      // Only designs with totalsBox set show this box; with it clear, the print still ends,
      // silently.
      if (design_.totalsBox) ui::ShowMessage(QStringLiteral("月次总计出现异常。"), ui::Icon::None);
      return;
    // Any failure box was already shown by ShowResult above.
    case StatementBuild::Failed:
      return;
  }
  report::PrintAccessReport(Run().AppFolder + QStringLiteral("Ruzuzi.mdb"), ReportName(design_.kind), mode);
}

}  // namespace quilbo::books
