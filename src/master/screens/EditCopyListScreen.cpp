/*
 * Builds the shared frame of the edit-copy list screens: three mode options, the grid each screen
 * fills with its inputs, two help labels and five buttons. Each button is wired either to the
 * frame's handlers or to the screen's virtual ones. Loading sets the help texts, then runs the
 * copy-in of the work table and the screen's fillLists. The first show clears the inputs, and
 * closing passes through queryUnload, which copies the work table back. Preview and print hand the
 * design's report name to the report printer together with the application's database file.
 * OnEntryChosen keeps focus-out reports of a combo box apart from the user's real choices.
 */
#include "master/screens/EditCopyListScreen.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/core/run_state.h"
#include "screen_platform/report/print_access_report.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::master {

namespace {

QPushButton* MakeButton(const char* name, const QString& caption, const QString& tip) {
  // Every frame button gets the same size of 96 by 32.
  return ui::MakeButton(name, caption, tip, {96, 32});
}

// Tells the combo box's report of a choice made by leaving it from a real one.
class LeavingFilter : public QObject {
 public:
  using QObject::QObject;
  // True only while the filter re-delivers a focus-out to the combo box itself.
  bool leaving = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Any other event, and a focus-out that arrives while one is already being re-delivered,
    // passes through unchanged.
    if (event->type() != QEvent::FocusOut || leaving) return false;
    leaving = true;
    // The combo box handles the focus-out right here while leaving is true, so any activated
    // signal it emits on the way is seen by OnEntryChosen as coming from leaving.
    watched->event(event);
    leaving = false;
    // True stops the original delivery, because the event has already been handled above.
    return true;
  }
};

}  // namespace

void OnEntryChosen(QComboBox* list, std::function<void()> chosen) {
  // The filter is parented to the list, so it lives as long as the list and serves as the context
  // object of the connection below.
  auto* filter = new LeavingFilter(list);
  list->installEventFilter(filter);
  QObject::connect(list, &QComboBox::activated, filter, [filter, chosen = std::move(chosen)] {
    // A choice reported while leaving is true is dropped.
    if (!filter->leaving) chosen();
  });
}

EditCopyListScreen::EditCopyListScreen(Design design) : design_(std::move(design)) {
  setObjectName(design_.objectName);

  optTouroku = new QRadioButton(QStringLiteral("登录"));
  optTouroku->setObjectName(QStringLiteral("optTouroku"));
  optTeisei = new QRadioButton(QStringLiteral("修改"));
  optTeisei->setObjectName(QStringLiteral("optTeisei"));
  optDelete = new QRadioButton(QStringLiteral("删除"));
  optDelete->setObjectName(QStringLiteral("optDelete"));
  // Register is the starting mode.
  optTouroku->setChecked(true);
  auto* modes = new QGroupBox;
  auto* modeRow = new QHBoxLayout(modes);
  for (QRadioButton* o : {optTouroku, optTeisei, optDelete}) {
    modeRow->addWidget(o);
    // A click on any mode button, even on the one already checked, clears the inputs.
    connect(o, &QRadioButton::clicked, this, [this] { msClearInput(); });
  }
  modeRow->addStretch();

  inputs_ = new QGridLayout;
  inputs_->setHorizontalSpacing(12);
  inputs_->setVerticalSpacing(10);

  lblReadMe1 = new QLabel;
  lblReadMe1->setObjectName(QStringLiteral("lblReadMe1"));
  lblReadMe1->setWordWrap(true);
  lblReadMe2 = new QLabel;
  lblReadMe2->setObjectName(QStringLiteral("lblReadMe2"));
  lblReadMe2->setWordWrap(true);

  cmdHyouji = MakeButton("cmdHyouji", QStringLiteral("打印预览"), design_.tipHyouji);
  cmdTouroku = MakeButton("cmdTouroku", QStringLiteral("确 定"), design_.tipTouroku);
  cmdCancel = MakeButton("cmdCancel", QStringLiteral("取 消"), design_.tipCancel);
  cmdInsatu = MakeButton("cmdInsatu", QStringLiteral("打 印"), design_.tipInsatu);
  cmdBack = MakeButton("cmdBack", QStringLiteral("返回上一页"), QStringLiteral("返回上一个界面。"));
  connect(cmdHyouji, &QPushButton::clicked, this, [this] { cmdHyouji_Click(); });
  connect(cmdTouroku, &QPushButton::clicked, this, [this] { cmdTouroku_Click(); });
  // Cancel only clears the inputs; the work table keeps every change already confirmed.
  connect(cmdCancel, &QPushButton::clicked, this, [this] { msClearInput(); });
  connect(cmdInsatu, &QPushButton::clicked, this, [this] { cmdInsatu_Click(); });
  connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });

  auto* buttonRow = new QHBoxLayout;
  for (QPushButton* b : {cmdHyouji, cmdTouroku, cmdCancel, cmdInsatu, cmdBack}) buttonRow->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(modes);
  layout->addLayout(inputs_);
  layout->addSpacing(8);
  layout->addWidget(lblReadMe1);
  layout->addWidget(lblReadMe2);
  layout->addStretch();
  layout->addLayout(buttonRow);
  resize(640, 420);

  setTitle(design_.title);
  setScreenKeys(ui::ScreenKey::EnterAsTab | ui::ScreenKey::EscAsBackTab);
}

EditMode EditCopyListScreen::mode() const {
  // Register is the answer whenever neither of the other two options is checked.
  if (optTeisei->isChecked()) return EditMode::Modify;
  if (optDelete->isChecked()) return EditMode::Delete;
  return EditMode::Register;
}

// The file name is appended to AppFolder as it stands, with no separator added.
QString EditCopyListScreen::databasePath() { return Run().AppFolder + QStringLiteral("Ruzuzi.mdb"); }

bool EditCopyListScreen::loadScreen() {
  // Help texts are set before the copy-in, whatever its outcome.
  setHelpLabels();
  return msFormInit();
}

void EditCopyListScreen::showEvent(QShowEvent* event) {
  ui::Screen::showEvent(event);
  // Only the first show clears the inputs, and only once loading has finished; later shows keep
  // the inputs as they were left.
  if (activated_) return;
  activated_ = true;
  if (isLoaded()) msClearInput();
}

bool EditCopyListScreen::msFormInit() {
  const QString procedure = QStringLiteral("msFormInit");
  ui::BusyCursor busy;
  // fillLists runs only after a successful copy-in, and both report under the same procedure name.
  Result r = CopyListIntoWorkTable(Run().CurrentCID, design_.tables, procedure);
  if (r) r = fillLists(procedure);
  // The busy cursor is restored before any error box appears.
  busy.restore();
  return ui::ShowResult(r);
}

bool EditCopyListScreen::copyBack() {
  ui::BusyCursor busy;
  const Result r = StoreWorkTable(Run().CurrentCID, design_.tables, design_.copyBackName);
  busy.restore();
  return ui::ShowResult(r);
}

// The result of the copy-back decides whether closing goes on.
bool EditCopyListScreen::queryUnload() { return copyBack(); }

void EditCopyListScreen::cmdBack_Click() { close(); }

void EditCopyListScreen::cmdHyouji_Click() {
  qint64 rows = 0;
  // A failed count shows its box and stops; the rows are counted in the work table.
  if (!ui::ShowResult(CountWorkRows(design_.tables, rows, QStringLiteral("cmdHyouji_Click")))) return;
  if (rows == 0) {
    ui::ShowMessage(QStringLiteral("没有符合条件的数据。"), ui::Icon::Exclamation);
    return;
  }
  report::PrintAccessReport(databasePath(), design_.reportName, 0);
}

// Print runs without the empty-table check the preview makes.
void EditCopyListScreen::cmdInsatu_Click() { report::PrintAccessReport(databasePath(), design_.reportName, 1); }

}  // namespace quilbo::master
