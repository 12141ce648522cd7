/*
 * Runs the backup screen's three operations: backup, restore and database compaction. It also
 * holds DataBackUpOnScreen and RestoreQuestion, which other screens share. Each handler checks the
 * run state first and picks a folder with FileDialog where one is needed. It then hands the work
 * to DataBackUp, RestoreFromFolder or CompactDatabase, with callbacks that show the hourglass and
 * lblMessage while the work runs and hide both before any box appears. A database file another
 * program holds turns into a retry question, and each operation ends in ShowResult's box.
 */
#include "maintenance/screens/runBackUp.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "maintenance/backup_writer.h"
#include "maintenance/screens/FileDialog.h"
#include "maintenance/compaction.h"
#include "maintenance/restore.h"
#include "maintenance/screens/result_boxes.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::maintenance {

namespace {

const QString kTitle = QStringLiteral("账套数据表处理");

}  // namespace

// request is a copy, so filling in its set name and working callback leaves the caller's request
// unchanged.
bool DataBackUpOnScreen(BackupRequest request, QWidget* caller, QLabel* messageLabel) {
  if (request.setName.isEmpty()) request.setName = ui::CurrentSetName();
  // An optional, so the hourglass starts only when DataBackUp calls working and can be dropped
  // again in finish.
  std::optional<ui::BusyCursor> busy;
  request.working = [&] {
    busy.emplace();
    if (messageLabel) messageLabel->setVisible(true);
    ui::Repaint(caller);
  };
  auto finish = [&] {
    busy.reset();
    // The work has ended: its label goes before any box is shown.
    if (messageLabel) messageLabel->setVisible(false);
    ui::Repaint(caller);
  };
  // finish runs after every attempt, so a retry question appears with the normal cursor and the
  // label hidden.
  const Result written = ui::RetriedWhileDatabaseInUse(
      [&] {
        Result r = DataBackUp(Run().CurrentCID, request);
        finish();
        return r;
      },
      QStringLiteral("不备份"));
  // With showNotice false, the caller shows the success notice itself; cmdBackUp_Click does this.
  if (written && request.showNotice) ui::ShowMessage(QStringLiteral("数据备份成功！"), ui::Icon::Information);
  return ui::ShowResult(written);
}

// Example: with contents.record false, the text starts with UncheckedWarning and a blank line.
// Then come the set and period lines, a backup-time line only when names.time is not empty, and
// the closing question.
QString RestoreQuestion(const QString& folder, const FolderContents& contents) {
  const BackupNames names = ReadBackupNames(folder, contents);
  QString text;
  if (!contents.record) text += UncheckedWarning() + QStringLiteral("\r\n\r\n");
  text += QStringLiteral("现在使用中的账套数据将被以下数据替换：\r\n账套：%1\r\n会计期间：%2～%3\r\n")
              .arg(names.setName, names.periodStart, names.periodEnd);
  if (!names.time.isEmpty()) text += QStringLiteral("备份时间：%1\r\n").arg(names.time);
  text += QStringLiteral("\r\n是否恢复数据？");
  return text;
}

runBackUp::runBackUp() {
  setObjectName(QStringLiteral("runBackUp"));
  setTitle(kTitle);
  setScreenKeys(ui::ScreenKey::All);

  auto* heading = ui::MakeHeading(kTitle, "lblTitle");
  lblReadMe = new QLabel;
  lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
  lblReadMe->setWordWrap(true);
  lblMessage = ui::MakeWorkingMessage(QString(), 14);

  const QSize size(150, 40);
  cmdBackUp = ui::MakeButton("cmdBackUp", QStringLiteral("开始备份(S)"), QStringLiteral("开始备份数据。"), size);
  cmdLoalBack = ui::MakeButton("cmdLoalBack", QStringLiteral("开始恢复(F)"), QStringLiteral("开始恢复数据。"), size);
  cmdCompack = ui::MakeButton("cmdCompack", QStringLiteral("压缩数据库(C)"), QStringLiteral("开始压缩数据库。"), size);
  cmdBack = ui::MakeButton("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"), size);
  cmdQuestion = ui::MakeButton("cmdQuestion", QStringLiteral("帮助"), QString(), QSize(80, 30));

  auto* top = new QHBoxLayout;
  top->addWidget(heading);
  top->addStretch();
  top->addWidget(cmdQuestion);
  auto* buttons = new QVBoxLayout;
  // The three action buttons are stacked in one column, each centred.
  for (QPushButton* b : {cmdBackUp, cmdLoalBack, cmdCompack}) buttons->addWidget(b, 0, Qt::AlignHCenter);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(cmdBack);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(lblReadMe);
  layout->addLayout(buttons);
  layout->addWidget(lblMessage);
  layout->addStretch();
  layout->addLayout(bottom);
  resize(520, 380);

  connect(cmdBackUp, &QPushButton::clicked, this, &runBackUp::cmdBackUp_Click);
  connect(cmdLoalBack, &QPushButton::clicked, this, &runBackUp::cmdLoalBack_Click);
  connect(cmdCompack, &QPushButton::clicked, this, &runBackUp::cmdCompack_Click);
  connect(cmdQuestion, &QPushButton::clicked, this, &runBackUp::cmdQuestion_Click);
  connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);
}

bool runBackUp::loadScreen() {
  lblReadMe->setText(QStringLiteral("当天的业务完成后，一定要对数据进行备份。\r\n"));
  // The title is copied into ScreenTitle before refreshCaption runs.
  ScreenTitle = title();
  refreshCaption();
  return true;
}

// Matches a C pressed alone. The keypad flag is masked off, and any other modifier, such as Shift
// or Ctrl, makes the test fail.
bool runBackUp::screenKey(QKeyEvent* event) {
  // The compaction has no key, although its caption names one.
  return event->key() == Qt::Key_C && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void runBackUp::showProgress(const QString& text) {
  lblMessage->setText(text);
  lblMessage->setVisible(true);
  ui::Repaint(this);
}

void runBackUp::endProgress() {
  lblMessage->setVisible(false);
  // The focus goes back to cmdBack once the work ends.
  cmdBack->setFocus();
  ui::Repaint(this);
}

void runBackUp::cmdBackUp_Click() {
  // While the previous year is switched in, the working tables hold that
  // year: a backup of them would later be restored as the current year.
  if (!Run().NowYearLoaded) {
    ui::ShowMessage(QStringLiteral("正在使用上一年度的数据，不能备份数据。\r\n请在年底结转中返回本年度后再备份。"));
    return;
  }
  // The label gets its text before the picker opens; DataBackUpOnScreen makes it visible only once
  // the files are being written.
  lblMessage->setText(QStringLiteral("数 据 备 份 中 ！！"));
  const PickResult pick = FileDialog::pick(this, BackupFilesPattern());
  if (!pick.ok) return;
  BackupRequest r;
  r.folder = BackupFolder::Chosen;
  // The trailing separator is there because the backup joins file names straight onto this folder.
  r.chosenFolder = pick.folderWithSeparator();
  r.rows = BackupRows::All;
  // The notice comes once the work has ended and its label is gone.
  r.showNotice = false;
  // Runs after DataBackUpOnScreen has hidden the label, so the success box never appears over the
  // working message.
  if (DataBackUpOnScreen(r, this, lblMessage)) ui::ShowMessage(QStringLiteral("数据备份成功！"), ui::Icon::Information);
}

void runBackUp::cmdLoalBack_Click() {
  // While the previous year is switched in, the working tables hold that
  // year and the current year waits in its automatic copy: a restore now
  // would be overwritten by that copy when the year is switched back.
  if (!Run().NowYearLoaded) {
    ui::ShowMessage(QStringLiteral("正在使用上一年度的数据，不能恢复数据。\r\n请在年底结转中返回本年度后再恢复。"));
    return;
  }
  const PickResult pick = FileDialog::pick(this, BackupFilesPattern());
  if (!pick.ok) return;
  const QString folder = pick.folderWithSeparator();
  // The hourglass is held in an optional declared outside the callbacks, so working can start it
  // and waiting can end it any number of times during one restore.
  std::optional<ui::BusyCursor> busy;
  RestoreQuestions questions;
  questions.setName = ui::CurrentSetName();
  questions.working = [&] {
    showProgress(QStringLiteral("数 据 恢 复 中 ！！"));
    busy.emplace();
  };
  // Called before a question is asked: the hourglass and the progress label go first, so the box
  // appears on a screen that is no longer busy.
  questions.waiting = [&] {
    busy.reset();
    endProgress();
  };
  questions.replaceBooks = [&](const FolderContents& contents) {
    // The replace question defaults to No.
    return ui::ShowMessage(RestoreQuestion(folder, contents), ui::Icon::Question, ui::Buttons::YesNo, ui::Answer::No) ==
           ui::Answer::Yes;
  };
  questions.retryWhileInUse = ui::RetryQuestion(QStringLiteral("不恢复数据"));
  // Filled in by RestoreFromFolder; this screen does not read it afterwards.
  BooksRecordState state;
  const Result restored = RestoreFromFolder(Run().CurrentCID, folder, state, questions);
  if (!ui::ShowResult(restored)) return;
  ui::ShowMessage(QStringLiteral("数据恢复成功！"), ui::Icon::Information);
}

void runBackUp::cmdCompack_Click() {
  // Here the default answer is Yes, the reverse of the restore's question.
  if (ui::ShowMessage(QStringLiteral("压缩数据库。\r\n在压缩之前请先进行数据备份。\r\n是否完成数据备份？"), ui::Icon::Question,
                      ui::Buttons::YesNo, ui::Answer::Yes) != ui::Answer::Yes)
    return;
  const Result compacted = ui::RetriedWhileDatabaseInUse(
      [&] {
        // Each attempt gets its own hourglass. It is restored before endProgress, so the retry
        // question and the result box appear with the normal cursor.
        ui::BusyCursor busy;
        showProgress(QStringLiteral("正在压缩数据库 ！！"));
        Result r = CompactDatabase(db::DbConnection());
        busy.restore();
        endProgress();
        return r;
      },
      QStringLiteral("不压缩数据库"));
  const bool ok = ui::ShowResult(compacted);
  if (ok) ui::ShowMessage(QStringLiteral("数据库压缩处理正常结束。"), ui::Icon::Information);
}

void runBackUp::cmdQuestion_Click() {
  ui::ShowMessage(QStringLiteral("单击“开始备份”，对每日的数据进行备份处理。\r\n"
                                 "单击“开始恢复”，在数据被破坏的情况下进行恢复处理。\r\n"),
                  ui::Icon::Information);
}

}  // namespace quilbo::maintenance
