/*
 * Builds the current set's annual statement and passes it to the Access report in Ruzuzi.mdb for
 * preview or print. The constructor puts a centred heading and a wrapping notice into the top area
 * that ReportScreen lays out above its buttons. loadScreen fills the notice before the base class
 * fixes the size. print_data runs the build through RetriedPrintStep and returns on a cancel or a
 * failed build before it prints anything.
 */
#include "books/screens/AnnualScreen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "books/screens/retried_print_step.h"
#include "platform/core/run_state.h"
#include "screen_platform/report/print_access_report.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::books {

AnnualScreen::AnnualScreen(Design design)
    : ReportScreen(Buttons{design.name, StatementTitle(design.kind), design.previewTip, design.printTip, design.help}),
      design_(std::move(design)) {
  auto* heading = ui::MakeHeading(StatementTitle(design_.kind), "lblTitle");
  heading->setAlignment(Qt::AlignCenter);
  lblReadMe = new QLabel(this);
  lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
  lblReadMe->setWordWrap(true);
  top_->addWidget(heading);
  top_->addWidget(lblReadMe);
}

bool AnnualScreen::loadScreen() {
  // The notice text is set before the base loadScreen so the fixed size taken there from sizeHint
  // includes the wrapped notice.
  lblReadMe->setText(design_.readMe);
  return ReportScreen::loadScreen();
}

void AnnualScreen::print_data(int mode) {
  ui::BusyCursor busy;
  // Starts as Failed, so a step that ends without setting it prints nothing.
  AnnualBuild built = AnnualBuild::Failed;
  const Result result = RetriedPrintStep(PrintCancelMeaning(mode),
                                         [&] { return BuildAnnualStatement(Run().CurrentCID, design_.kind, built); });
  ui::ShowResult(result);
  if (result.isCancelled()) return;
  switch (built) {
    case AnnualBuild::Built:
      break;
    case AnnualBuild::TotalsFailed:
      // The busy cursor is restored first so the message box does not appear under it.
      busy.restore();
      ui::ShowMessage(QStringLiteral("月次总计出现异常。"), ui::Icon::None);
      return;
    case AnnualBuild::Failed:
      return;
  }
  report::PrintAccessReport(Run().AppFolder + QStringLiteral("Ruzuzi.mdb"), ReportName(design_.kind), mode);
}

}  // namespace quilbo::books
