/*
 * The year-end screen of the current set, and the return to the current year that also runs
 * without it. loadScreen reads whether the set keeps exchange rates, enables the buttons by the
 * year loaded, and calls form_init, which keeps the books record's dates in StartDate and EndDate.
 * Each button handler fills a questions struct with its yes/no boxes, the working and waiting
 * calls that ShowWorkOn ties to the label and busy cursor, and a retry question. It then passes
 * the struct with those dates to an operation in year_end. The result's box decides whether a
 * success message follows.
 */
#include "maintenance/screens/runNenjiUpdate.h"

#include <QFileInfo>
#include <optional>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "maintenance/backup_writer.h"
#include "maintenance/screens/result_boxes.h"
#include "maintenance/screens/runBackUp.h"
#include "maintenance/year_end.h"
#include "platform/core/run_state.h"
#include "platform/db/result.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::maintenance {

namespace {

// Used both as the window title and as the heading text.
const QString kTitle = QStringLiteral("年底结转");

}  // namespace

QString CurrentYearTempFolder() {
  const QString folder = CurrentYearFolder(Run().AppFolder, Run().CurrentCID);
  // A switch made before the folder took the set id left the current year
  // under the set's name.
  const QString named = AutomaticBackupFolder(Run().AppFolder, BackupFolder::Temp, ui::CurrentSetName());
  // The named folder is used only when it has T_002.txt and the id folder lacks it; when both or
  // neither have it, the id folder wins.
  if (!QFileInfo::exists(folder + QStringLiteral("T_002.txt")) && QFileInfo::exists(named + QStringLiteral("T_002.txt")))
    return named;
  return folder;
}

// While the work runs the screen shows its working label and the busy
// cursor; once it waits or ends they go and, with refresh, the screen shows
// what the books record now says, before any box.
template <class Questions>
void ShowWorkOn(Questions& questions, runNenjiUpdate* screen, std::optional<ui::BusyCursor>& busy, bool refresh) {
  // busy is captured by reference, so every caller declares it in a scope that outlives the
  // operation. emplace replaces any cursor left from an earlier retry.
  questions.working = [screen, &busy] {
    if (screen) screen->showProgress();
    busy.emplace();
  };
  // screen is null when no year-end screen is open, as at the program's exit; then only the cursor
  // is dropped.
  questions.waiting = [screen, &busy, refresh] {
    busy.reset();
    if (!screen) return;
    screen->endProgress();
    if (refresh) screen->form_init();
  };
}

void reset_now_year_data(const QString& startYM, const QString& endYM, const QString& endDate) {
  // Null when the screen is not open; each later use of screen checks for that.
  auto* screen = ui::Screen::find<runNenjiUpdate>();
  std::optional<ui::BusyCursor> busy;
  YearWorkQuestions questions;
  // No refresh on waiting here; the screen is refreshed once after the whole return, retries
  // included.
  ShowWorkOn(questions, screen, busy, false);
  questions.retryWhileInUse = ui::RetryQuestion(QStringLiteral("不返回本年度"));
  const Result done =
      ReturnToCurrentYear(Run().CurrentCID, CurrentYearTempFolder(), startYM, endYM, endDate, questions);
  // The work has ended: the screen shows the year now loaded, without its
  // working label, before any box.
  if (screen) screen->form_init();
  // A failed or cancelled return shows only its own box, with no success message.
  if (ui::ShowResult(done)) ui::ShowMessage(QStringLiteral("数据恢复成功！"), ui::Icon::Information);
}

runNenjiUpdate::runNenjiUpdate() {
  setObjectName(QStringLiteral("runNenjiUpdate"));
  setTitle(kTitle);
  setScreenKeys(ui::ScreenKey::All);

  auto* heading = ui::MakeHeading(kTitle, "lblTitle");
  lblReadMe = new QLabel;
  lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
  lblReadMe->setWordWrap(true);
  lblMessage = ui::MakeWorkingMessage(QStringLiteral("数 据 处 理 中 ！"), 14);
  Label4 = new QLabel(QStringLiteral("下一年度起始日期"));
  Label4->setObjectName(QStringLiteral("Label4"));
  lblKisyubi = new QLabel;
  lblKisyubi->setObjectName(QStringLiteral("lblKisyubi"));
  numRate = ui::MakeRateBox();
  // Shown by loadScreen only for a set whose KANCNG is 1.
  numRate->setVisible(false);

  // One size shared by all five buttons.
  const QSize size(150, 40);
  cmdJikkou = ui::MakeButton("cmdJikkou", QStringLiteral("开始结转(S)"), QStringLiteral("开始年底结转。"), size);
  cmdPerYear = ui::MakeButton("cmdPerYear", QStringLiteral("转到上年度(P)"),
                              QStringLiteral("把上一年度的数据作为当前处理中的数据。"), size);
  cmdNowYear = ui::MakeButton("cmdNowYear", QStringLiteral("返回本年度(N)"),
                              QStringLiteral("把本年度的数据作为当前处理中的数据。"), size);
  cmdSyokika = ui::MakeButton("cmdSyokika", QStringLiteral("数据初始化(F)"), QStringLiteral("数据库初始化操作。"), size);
  cmdBack = ui::MakeButton("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"), size);

  auto* dates = new QHBoxLayout;
  dates->addWidget(Label4);
  dates->addWidget(lblKisyubi);
  dates->addStretch();
  dates->addWidget(numRate);
  auto* buttons = new QVBoxLayout;
  // cmdBack is left out of this column; it sits alone at the bottom right.
  for (QPushButton* b : {cmdJikkou, cmdPerYear, cmdNowYear, cmdSyokika}) buttons->addWidget(b, 0, Qt::AlignHCenter);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(cmdBack);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(lblReadMe);
  layout->addLayout(dates);
  layout->addLayout(buttons);
  layout->addWidget(lblMessage);
  layout->addStretch();
  layout->addLayout(bottom);
  resize(560, 460);

  connect(cmdJikkou, &QPushButton::clicked, this, &runNenjiUpdate::cmdJikkou_Click);
  connect(cmdPerYear, &QPushButton::clicked, this, &runNenjiUpdate::cmdPerYear_Click);
  connect(cmdNowYear, &QPushButton::clicked, this, &runNenjiUpdate::cmdNowYear_Click);
  connect(cmdSyokika, &QPushButton::clicked, this, &runNenjiUpdate::cmdSyokika_Click);
  connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);
}

bool runNenjiUpdate::loadScreen() {
  QString notice = QStringLiteral("请确认本年度的年底结转是否完成。");
  bool keepsRates = false;
  // A failed read shows its box and stops the load before the buttons, notice or dates are set.
  if (!ui::ShowResult(ReadKeepsRates(Run().CurrentCID, keepsRates, QStringLiteral("Form_Load")))) return false;
  if (keepsRates) {
    numRate->setVisible(true);
    notice += QStringLiteral("\r\n开始结转之前请先输入下一年度期首日汇率。");
  }
  setButtonsByYear();
  lblReadMe->setText(notice);
  refreshCaption();
  form_init();
  return true;
}

void runNenjiUpdate::setButtonsByYear() {
  // While the previous year is switched in, only the return is enabled; cmdSyokika stays enabled
  // in both states.
  const bool current = Run().NowYearLoaded;
  cmdJikkou->setEnabled(current);
  cmdPerYear->setEnabled(current);
  cmdNowYear->setEnabled(!current);
}

void runNenjiUpdate::form_init() {
  FiscalYear year;
  // A failed read marks the screen not loaded and leaves the old dates in place.
  if (!ui::ShowResult(ReadWorkingFiscalYear(year, QStringLiteral("form_init")))) {
    setLoaded(false);
    return;
  }
  // No books record: the screen keeps the dates it shows.
  if (year.startDate.isEmpty() && year.endDate.isEmpty()) return;
  StartDate = year.startDate;
  EndDate = year.endDate;
  // The next start is the day after EndDate, so a year ending 31 March shows 1 April. An
  // unreadable EndDate shows an empty label.
  lblKisyubi->setText(NextStartDate(EndDate));
}

void runNenjiUpdate::showProgress() {
  lblMessage->setVisible(true);
  // Repainted at once, since the work that follows runs on this thread.
  ui::Repaint(this);
}

void runNenjiUpdate::endProgress() {
  lblMessage->setVisible(false);
  ui::Repaint(this);
}

void runNenjiUpdate::cmdJikkou_Click() {
  // The rate is required only when the box is shown; a zero value counts as not entered.
  if (numRate->isVisible() && numRate->value().isZero()) {
    ui::ShowMessage(QStringLiteral("汇率未输入。"));
    return;
  }
  std::optional<ui::BusyCursor> busy;
  YearEndQuestions questions;
  questions.backedUp = [] {
    return ui::ShowMessage(
               QStringLiteral("进行下一年度的更新。\r\n进行结余转入和凭证删除等处理。\r\n前一年度的数据备份了吗？"),
               ui::Icon::Question, ui::Buttons::YesNo, ui::Answer::Yes) == ui::Answer::Yes;
  };
  questions.start = [] {
    return ui::ShowMessage(QStringLiteral("可以开始年底结转了吗?"), ui::Icon::Exclamation, ui::Buttons::YesNo,
                           ui::Answer::No) == ui::Answer::Yes;
  };
  questions.closeBeforeItEnds = [](const QString& endDate) {
    return ui::ShowMessage(QStringLiteral("本年度到 %1 才结束。\r\n现在结转，已保存的上一年度数据将被本年度的数据替换。\r\n"
                                          "确实要进行年底结转吗?")
                               .arg(endDate),
                           ui::Icon::Exclamation, ui::Buttons::YesNo, ui::Answer::No) == ui::Answer::Yes;
  };
  // With refresh, the screen rereads the books record after each attempt, so a committed year-end
  // shows the next year's dates.
  ShowWorkOn(questions, this, busy, true);
  questions.retryWhileInUse = ui::RetryQuestion(QStringLiteral("不进行年底结转"));
  // StartDate and EndDate, as last read by form_init, name the year being closed.
  const bool ok =
      ui::ShowResult(CloseYear(Run().CurrentCID, FiscalYear{StartDate, EndDate}, numRate->value(), questions));
  if (ok) {
    ui::ShowMessage(QStringLiteral("年底结转成功！"), ui::Icon::Information);
    cmdBack->setFocus();
  }
}

void runNenjiUpdate::cmdPerYear_Click() {
  std::optional<ui::BusyCursor> busy;
  PreviousYearQuestions questions;
  questions.setName = ui::CurrentSetName();
  questions.switchToPrevious = [] {
    return ui::ShowMessage(QStringLiteral("是要转到上一年度吗?"), ui::Icon::Exclamation, ui::Buttons::YesNo,
                           ui::Answer::No) == ui::Answer::Yes;
  };
  // No refresh on waiting: loadEnded rereads the dates after the load attempt instead.
  ShowWorkOn(questions, this, busy, false);
  // The archive's read and the current year's copy are steps of the
  // switch: 取消 there is no switch, as it is at the load.
  questions.retryCopyWhileInUse = ui::RetryQuestion(QStringLiteral("不转到上一年度"));
  questions.loadEnded = [this] { form_init(); };
  questions.retrySwitchWhileInUse = ui::RetryQuestion(QStringLiteral("不转到上一年度"));
  // The year loaded afterwards is the one the database holds (a commit can
  // fail after it took effect): the switch takes the run state from it.
  const Result switched = SwitchToPreviousYear(Run().CurrentCID, FiscalYear{StartDate, EndDate}, questions);
  // Set before the result is looked at, because a failed commit may still have switched the year;
  // NowYearLoaded tells which year is loaded.
  setButtonsByYear();
  if (!ui::ShowResult(switched)) return;
  ui::ShowMessage(QStringLiteral("上一年度数据导入成功！"), ui::Icon::Information);
  cmdBack->setFocus();
}

void runNenjiUpdate::cmdNowYear_Click() {
  // The label shows before the work starts; the waiting call hides it.
  showProgress();
  // The first seven characters of each date are the year-month form that the operations take as
  // startYM and endYM.
  reset_now_year_data(StartDate.left(7), EndDate.left(7), EndDate);
  setButtonsByYear();
  cmdBack->setFocus();
}

void runNenjiUpdate::cmdSyokika_Click() {
  std::optional<ui::BusyCursor> busy;
  YearWorkQuestions questions;
  questions.start = [] {
    return ui::ShowMessage(QStringLiteral("进行数据的初始化。删除以前的全部凭证，可以吗?"), ui::Icon::Exclamation,
                           ui::Buttons::YesNo, ui::Answer::No) == ui::Answer::Yes;
  };
  // Refreshed after clearing so the screen shows the dates stored with the books record.
  ShowWorkOn(questions, this, busy, true);
  questions.retryWhileInUse = ui::RetryQuestion(QStringLiteral("不进行数据初始化"));
  // A cancelled or failed clearing returns before focus moves or the end message shows.
  if (!ui::ShowResult(InitialiseYearData(Run().CurrentCID, FiscalYear{StartDate, EndDate}, questions))) return;
  cmdBack->setFocus();
  // Shown only once the clearing is stored: a failing commit must not
  // follow a success message.
  ui::ShowMessage(QStringLiteral("数据初始化结束。"), ui::Icon::Information);
}

}  // namespace quilbo::maintenance
