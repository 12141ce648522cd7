#include "shell/screens/MainMenu.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFont>
#include <QMouseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ledger/books_record.h"
#include "ledger/day_balances.h"
#include "ledger/month_closing.h"
#include "maintenance/screens/runBackUp.h"
#include "maintenance/screens/runNenjiUpdate.h"
#include "maintenance/year_end.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/data_source_dialog.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/messages.h"
#include "shell/screens/InOutMenu.h"
#include "shell/screens/SaveUpdateMenu.h"
#include "shell/screens/SyokiSetMenu.h"
#include "shell/company_record.h"
#include "shell/screens/frmOpenscr.h"
#include "screen_links/screen_links.h"
#include "shell/startup.h"
#include "shell/working_chart.h"

namespace quilbo::shell {

namespace {
const QString kBackupText = QStringLiteral("数 据 备 份 中 ！！");
const QString kRestoreText = QStringLiteral("本 年 度 数 据 自 动 恢 复 中 ！！");
const QString kPeriodNotSet = QStringLiteral("账套的会计期间没有被正确设定。");
const QString kNoBackupWhilePreviousYear =
    QStringLiteral("本年度数据没有恢复，现在的数据是上一年度的。\r\n为了不覆盖上次的备份，这次不进行自动备份。");
const QString kPreviousYearFound =
    QStringLiteral("上次结束时正在使用上一年度的数据，本年度的数据保存在临时文件夹中。\r\n"
                   "请在年底结转中单击“返回本年度”；退出系统时也会自动返回本年度。");
const QString kPreviousYearLoaded =
    QStringLiteral("正在使用上一年度的数据，不能切换账套。\r\n请在年底结转中返回本年度后再选择账套。");

QPushButton* Button(const char* name, const QString& caption, const QString& tip) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(tip);
  b->setMinimumSize(150, 44);
  QFont f = b->font();
  f.setPointSizeF(11.25);
  b->setFont(f);
  return b;
}

QLabel* Label(const char* name, const QString& text = QString()) {
  auto* l = new QLabel(text);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// The backup at exit: all rows of the set into AppFolder/Data/<set name>/,
// with its notice at the end.
void BackUpAtExit(const ExitBackup& exit) {
  maintenance::BackupRequest request;
  request.folder = maintenance::BackupFolder::Data;
  request.appFolder = exit.appFolder;
  request.setName = exit.setName;
  request.rows = maintenance::BackupRows::All;
  request.showNotice = true;
  (void)maintenance::DataBackUpOnScreen(request, exit.window, exit.messageLabel);
}
}  // namespace

MainMenu::MainMenu() : MainMenu(Options{}) {}

MainMenu::MainMenu(Options options) : options_(std::move(options)) {
  setObjectName(QStringLiteral("MainMenu"));
  // The program ends in this window's unload; it is never deleted by closing.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QStringLiteral("Quilbo"));
  if (!options_.confirm) options_.confirm = ui::ConfirmDataSourceWithDialog;
  if (!options_.previousYearSwitchedIn) options_.previousYearSwitchedIn = ledger::PreviousYearSwitchedIn;
  if (!options_.resetNowYearData) options_.resetNowYearData = maintenance::reset_now_year_data;
  if (!options_.backUpAtExit) options_.backUpAtExit = BackUpAtExit;
  buildControls();
  connectHandlers();
  frmOpenscr_ = new frmOpenscr;
  ui::Screen::adopt(this);
  // Captions and automatic backups name the set by the list's shown text.
  ui::SetCurrentSetNameSource([this] { return currentSetName(); });
}

MainMenu::~MainMenu() {
  ui::SetCurrentSetNameSource({});
  delete frmOpenscr_;
}

void MainMenu::buildControls() {
  auto* title = Label("lblTitle", QStringLiteral("Quilbo"));
  QFont big = title->font();
  big.setPointSizeF(26);
  big.setBold(true);
  title->setFont(big);
  auto* version = Label("lblVersion", QStringLiteral("(Version 2.0)"));

  auto* choose = Label("lblSelect", QStringLiteral("选择账套"));
  choose->setToolTip(QStringLiteral("选择已登录过的账套。"));
  cmbRuzuziData = new QComboBox;
  cmbRuzuziData->setObjectName(QStringLiteral("cmbRuzuziData"));
  cmbRuzuziData->setMinimumWidth(260);
  lblKaisyaName = Label("lblKaisyaName");
  QFont nameFont = lblKaisyaName->font();
  nameFont.setPointSizeF(14);
  lblKaisyaName->setFont(nameFont);

  cmdSokkoInp = Button("cmdSokkoInp", QStringLiteral("日间结算"), QStringLiteral("录入每天的财会数据。"));
  cmdInOutsyori = Button("cmdInOutsyori", QStringLiteral("账簿管理"), QStringLiteral("帐目的录入管理和打印输出。"));
  cmdSave = Button("cmdSave", QStringLiteral("数据处理"), QStringLiteral("数据的保存、恢复及年底结转。"));
  cmdSyokiSet = Button("cmdSyokiSet", QStringLiteral("基础设置"), QStringLiteral("设置账套的基础信息。"));
  cmdNewKaisyaJoho = Button("cmdNewKaisyaJoho", QStringLiteral("新建账套"), QStringLiteral("登录新建账套的基础信息。"));
  cmdEnd = Button("cmdEnd", QStringLiteral("退出系统"), QStringLiteral("退出Quilbo系统。"));

  lblReadMe = Label("lblReadMe");
  lblReadMe->setWordWrap(true);
  lblReadMe->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblMessage = Label("lblMessage", kBackupText);
  QFont msgFont = lblMessage->font();
  msgFont.setPointSizeF(16);
  msgFont.setBold(true);
  lblMessage->setFont(msgFont);
  lblMessage->setStyleSheet(QStringLiteral("color: red;"));
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setVisible(false);

  homePage_ = HomePageUrl(db::InstalledHomePage());
  lblHomePageLink = Label("lblHomePageLink", homePage_.toString());
  if (homePage_.isValid()) lblHomePageLink->setCursor(Qt::PointingHandCursor);
  lblHomePageLink->installEventFilter(this);
  auto* homeNote = Label("lblHomePage", QStringLiteral("详细信息请浏览公司主页"));

  auto* head = new QHBoxLayout;
  head->addWidget(title);
  head->addWidget(version, 0, Qt::AlignBottom);
  head->addStretch();

  auto* setRow = new QHBoxLayout;
  setRow->addWidget(choose);
  setRow->addWidget(cmbRuzuziData);
  setRow->addSpacing(16);
  setRow->addWidget(lblKaisyaName, 1);

  auto* buttons = new QGridLayout;
  buttons->addWidget(cmdSokkoInp, 0, 0);
  buttons->addWidget(cmdInOutsyori, 0, 1);
  buttons->addWidget(cmdSave, 0, 2);
  buttons->addWidget(cmdSyokiSet, 1, 0);
  buttons->addWidget(cmdNewKaisyaJoho, 1, 1);
  buttons->addWidget(cmdEnd, 1, 2);

  auto* link = new QHBoxLayout;
  link->addWidget(homeNote);
  link->addWidget(lblHomePageLink);
  link->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addLayout(setRow);
  layout->addLayout(buttons);
  layout->addWidget(lblReadMe, 1);
  layout->addWidget(lblMessage);
  layout->addLayout(link);
  resize(760, 560);
}

void MainMenu::connectHandlers() {
  // Any change of the selection outside set_start and the list's own upkeep
  // is a choice of a set, whether the user or another screen made it.
  connect(cmbRuzuziData, &QComboBox::currentIndexChanged, this, [this] {
    if (!loading_ && !quietList_) cmbRuzuziData_Click();
  });
  connect(cmdSokkoInp, &QPushButton::clicked, this, &MainMenu::cmdSokkoInp_Click);
  connect(cmdInOutsyori, &QPushButton::clicked, this, &MainMenu::cmdInOutsyori_Click);
  connect(cmdSave, &QPushButton::clicked, this, &MainMenu::cmdSave_Click);
  connect(cmdSyokiSet, &QPushButton::clicked, this, &MainMenu::cmdSyokiSet_Click);
  connect(cmdNewKaisyaJoho, &QPushButton::clicked, this, &MainMenu::cmdNewKaisyaJoho_Click);
  // cmdEnd closes the window, which ends the program.
  connect(cmdEnd, &QPushButton::clicked, this, &QWidget::close);
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblHomePageLink && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    openHomePage();
    return true;
  }
  return ui::Screen::eventFilter(watched, event);
}

int MainMenu::indexOfSet(const QString& cid) const {
  bool numeric = false;
  const int id = cid.toInt(&numeric);
  return numeric ? cmbRuzuziData->findData(id) : -1;
}

void MainMenu::selectQuietly(int index) {
  const bool wasQuiet = quietList_;
  quietList_ = true;
  cmbRuzuziData->setCurrentIndex(index);
  quietList_ = wasQuiet;
}

void MainMenu::cmbRuzuziData_Click() {
  if (loading_) return;
  const int index = cmbRuzuziData->currentIndex();
  if (index < 0) return;
  RunState& run = Run();
  const QString newId = QStringLiteral("%1").arg(cmbRuzuziData->itemData(index).toInt(), 2, 10, QLatin1Char('0'));
  if (newId == run.CurrentCID) return;

  const QString procedure = QStringLiteral("cmbRuzuziData_Click");
  const QString oldName = lblKaisyaName->text();
  const int oldIndex = indexOfSet(run.CurrentCID);

  // While the previous year is switched in, the stored tables hold that
  // year's data of the current set: switching now would build the other
  // set's month list and chart over it, and the exit would put the current
  // year back into the wrong set.
  if (!run.NowYearLoaded) {
    selectQuietly(oldIndex);
    ui::ShowMessage(kPreviousYearLoaded);
    return;
  }

  // The chosen name shows while the switch runs.
  lblKaisyaName->setText(cmbRuzuziData->itemText(index));
  ui::BusyCursor busy;
  ui::Repaint(this);

  const Result switched = SwitchBooksSet(newId, procedure);
  if (!switched && run.CurrentCID != newId) {
    // Rolled back: the previous set stays current in every respect. The box
    // is the failing routine's own, shown now that no transaction is open.
    lblKaisyaName->setText(oldName);
    selectQuietly(oldIndex);
    busy.restore();
    ui::ShowResult(switched);
    return;
  }
  // Switched; a failed read of the run state afterwards says so.
  if (!ui::ShowResult(switched)) return;
  // A set registered after a start without any set can now be worked on.
  setSetButtonsEnabled(true);

  // A preset set whose period was never set opens its books record first.
  if (newId < QStringLiteral("51")) {
    bool isSet = true;
    const Result read = CurrentPeriodIsSet(isSet, procedure);
    busy.restore();
    if (!ui::ShowResult(read)) return;
    if (!isSet) OpenScreen(screens::InpKaisyaJoho, this, ui::OpenerMode::Hide, BooksRecordMode::Edit);
  }
}

void MainMenu::booksRecordChanged() {
  // set_start fills the list itself once its load is done.
  if (loading_) return;
  std::vector<SetListEntry> sets;
  if (!ui::ShowResult(ReadSetList(sets, QStringLiteral("booksRecordChanged")))) return;
  const bool wasQuiet = quietList_;
  quietList_ = true;
  // Entries of sets that have gone go; stored names are shown; a stored set
  // the list lacks is added at its end.
  for (int i = cmbRuzuziData->count() - 1; i >= 0; --i) {
    const int id = cmbRuzuziData->itemData(i).toInt();
    bool stored = false;
    for (const SetListEntry& s : sets) stored = stored || s.cid.toInt() == id;
    if (!stored) cmbRuzuziData->removeItem(i);
  }
  for (const SetListEntry& s : sets) {
    const int i = indexOfSet(s.cid);
    if (i < 0) cmbRuzuziData->addItem(s.company, s.cid.toInt());
    else if (cmbRuzuziData->itemText(i) != s.company) cmbRuzuziData->setItemText(i, s.company);
  }
  // The current set is the one selected, its name beside the list.
  cmbRuzuziData->setCurrentIndex(indexOfSet(Run().CurrentCID));
  quietList_ = wasQuiet;
  if (cmbRuzuziData->currentIndex() >= 0) lblKaisyaName->setText(cmbRuzuziData->currentText());
  else lblKaisyaName->clear();
}

bool MainMenu::periodIsSet(const QString& secondLine, const QString& procedure) {
  bool isSet = false;
  if (!ui::ShowResult(CurrentPeriodIsSet(isSet, procedure))) return false;
  if (isSet) return true;
  ui::ShowMessage(kPeriodNotSet + QStringLiteral("\r\n") + secondLine);
  return false;
}

void MainMenu::cmdSokkoInp_Click() {
  if (!periodIsSet(QStringLiteral("请在基础设置菜单的账套选项中重新设定后再选择日间结算。"),
                   QStringLiteral("cmdSokkoInp_Click")))
    return;
  RequireScreenLinked(screens::InpSokkoSiwake);
  // A failed read of the voucher range shows its own box.
  ledger::VoucherRange range;
  if (!ui::ShowResult(ledger::GetMinMaxSiwakeDenCode(Run().CurrentCID, range))) return;
  Run().MinDenCode = range.minDenCode;
  Run().MaxDenCode = range.maxDenCode;
  OpenScreen(screens::InpSokkoSiwake, this, ui::OpenerMode::Hide, DaySheetChoices{true, DaySheetReturn::MainMenu});
}

void MainMenu::cmdInOutsyori_Click() {
  if (!periodIsSet(QStringLiteral("请在基础设置菜单的账套选项中重新设定后再选择账簿管理。"),
                   QStringLiteral("cmdInOutsyori_Click")))
    return;
  ui::Screen::open<InOutMenu>(this);
}

void MainMenu::cmdSave_Click() {
  if (!periodIsSet(QStringLiteral("请在基础设置菜单的账套选项中重新设定后再选择数据处理。"),
                   QStringLiteral("cmdSave_Click")))
    return;
  ui::Screen::open<SaveUpdateMenu>(this);
}

void MainMenu::cmdSyokiSet_Click() { ui::Screen::open<SyokiSetMenu>(this); }

void MainMenu::cmdNewKaisyaJoho_Click() {
  // The books record screen in new mode; it shows the main window again.
  RequireScreenLinked(screens::InpKaisyaJoho);
  OpenScreen(screens::InpKaisyaJoho, this, ui::OpenerMode::Hide, BooksRecordMode::New);
}

void MainMenu::openHomePage() {
  if (!homePage_.isValid()) return;
  const bool opened = options_.openUrl ? options_.openUrl(homePage_) : QDesktopServices::openUrl(homePage_);
  if (!opened) ui::ShowMessage(QStringLiteral("无法启动浏览器打开公司主页。"));
}

void MainMenu::appendSet(const QString& name, const QString& cid) {
  const bool wasEmpty = cmbRuzuziData->count() == 0;
  const bool wasQuiet = quietList_;
  quietList_ = true;
  cmbRuzuziData->addItem(name, cid.toInt());
  // The first entry of an empty list would be selected on its own; a new
  // set is chosen by the user.
  if (wasEmpty) cmbRuzuziData->setCurrentIndex(-1);
  quietList_ = wasQuiet;
}

void MainMenu::renameCurrentSet(const QString& name) {
  const int index = cmbRuzuziData->currentIndex();
  if (index >= 0) cmbRuzuziData->setItemText(index, name);
  lblKaisyaName->setText(name);
}

void MainMenu::removeCurrentSetAndSelectFirst() {
  const int index = cmbRuzuziData->currentIndex();
  if (index < 0) return;
  const bool wasQuiet = quietList_;
  quietList_ = true;
  cmbRuzuziData->removeItem(index);
  cmbRuzuziData->setCurrentIndex(-1);
  quietList_ = wasQuiet;
  if (cmbRuzuziData->count() > 0) cmbRuzuziData->setCurrentIndex(0);
}

QString MainMenu::currentSetName() const { return cmbRuzuziData->currentText(); }

MainMenu::Controls MainMenu::controlsForTests() const {
  return {cmbRuzuziData, lblKaisyaName, lblReadMe, lblMessage,       lblHomePageLink, cmdSokkoInp,
          cmdInOutsyori, cmdSave,       cmdSyokiSet, cmdNewKaisyaJoho, cmdEnd};
}

void MainMenu::setSetButtonsEnabled(bool enabled) {
  for (QPushButton* b : {cmdSyokiSet, cmdInOutsyori, cmdSokkoInp, cmdSave}) b->setEnabled(enabled);
}

void MainMenu::clearSetList() {
  const bool wasLoading = loading_;
  loading_ = true;
  cmbRuzuziData->clear();
  loading_ = wasLoading;
  lblKaisyaName->clear();
}

void MainMenu::Form_Load() {
  RunState& run = Run();
  // 1. and 2.
  centre();
  setLoaded(true);
  run.StartupStatus = 0;
  const QString folder =
      options_.appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options_.appFolder;
  run.AppFolder = WithTrailingSeparator(folder);

  // 3. The splash.
  frmOpenscr_->show();
  frmOpenscr_->step(10, QStringLiteral("开始装载数据库数据。"));

  // 4. and 5. The connection ladder. A file another program holds locked
  // is said plainly, with the choice to try again or to end.
  const Result connected = RetriedWhileInUse(
      [&] {
        return ConnectThroughLadder(RunConnectionSteps(run.AppFolder, options_.confirm), QStringLiteral("Form_Load"));
      },
      [this] { return askRetryWhileInUse(); });
  // Declined: the run ends (askRetryWhileInUse).
  if (connected.isCancelled()) return;
  if (!connected) {
    refuseStartup(connected);
    return;
  }

  // A second copy of the program on the same file would overwrite what the
  // first one saves: it says so and ends, before it reads or writes anything.
  if (LockDatabaseFile(db::DbConnection().databasePath()) == DatabaseLock::HeldByAnother) {
    const QString text = DatabaseInUseByAnotherCopyText(db::DbConnection().databasePath());
    db::DbConnection().close();
    run.StartupStatus = 1;
    clearSetList();
    setSetButtonsEnabled(false);
    frmOpenscr_->hide();
    ui::ShowMessage(text, ui::Icon::Exclamation);
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }

  // Database files made before the character table shipped get it now. A
  // failure changes nothing: the edition exchange checks the table before
  // every use and refuses one it cannot rely on.
  (void)PrepareCharacterTable(QStringLiteral("Form_Load"));

  // 6.
  lblReadMe->setText(ReadMeText());
  set_start();
}

bool MainMenu::askRetryWhileInUse() {
  QString path = db::DbConnection().databasePath();
  if (path.isEmpty()) {
    const db::DataSourceInfo info = db::DefaultDataSource(Run().AppFolder);
    path = db::ReadDataSourceAttribute(info.name, QStringLiteral("Database"));
    if (path.isEmpty()) path = info.databasePath;
  }
  frmOpenscr_->hide();
  if (ui::RetryQuestion(QStringLiteral("结束本系统"), path)()) {
    frmOpenscr_->show();
    return true;
  }
  // Nothing was loaded: the run ends without the exit's backup question.
  db::DbConnection().close();
  Run().StartupStatus = 1;
  clearSetList();
  setSetButtonsEnabled(false);
  QTimer::singleShot(0, this, &QWidget::close);
  return false;
}

void MainMenu::refuseStartup(const Result& why) {
  if (why.reports().empty())
    ui::ShowMessage(QStringLiteral("数据库连接出现错误，系统无法启动。"), ui::Icon::Exclamation);
  else
    ui::ShowResult(why);
  Run().StartupStatus = 1;
  // Without a connection no set can be worked on: the buttons that need one
  // stay off instead of failing one by one.
  clearSetList();
  setSetButtonsEnabled(false);
}

void MainMenu::set_start() {
  RunState& run = Run();
  StartupSets loaded;
  // Held by another program for now: rolled back already, the sets are
  // there; the question to try again or to end, never an empty list.
  const Result result = RetriedWhileInUse(
      [&] {
        frmOpenscr_->step(20, QStringLiteral("装载基础设置数据。"));
        loading_ = true;
        Result r =
            LoadStartupSets([this](int percent, const QString& text) { frmOpenscr_->step(percent, text); }, loaded);
        if (r.isDatabaseInUse()) {
          loading_ = false;
          clearSetList();
        }
        return r;
      },
      [this] { return askRetryWhileInUse(); });
  // Declined: the run ends (askRetryWhileInUse).
  if (result.isCancelled()) return;
  if (ui::ShowResult(result)) {
    for (const SetListEntry& s : loaded.sets) cmbRuzuziData->addItem(s.company, s.cid.toInt());
    if (loaded.currentIndex >= 0) cmbRuzuziData->setCurrentIndex(loaded.currentIndex);
    setSetButtonsEnabled(!loaded.sets.empty());
    if (!loaded.sets.empty()) lblKaisyaName->setText(cmbRuzuziData->currentText());
    loading_ = false;
    frmOpenscr_->step(100, QString());
    frmOpenscr_->hide();
    // A run that ended without switching back (a crash) left the previous
    // year in the working tables: treating it as the current year would
    // let the year-end close it again and the exit back it up as current.
    // The run state (NowYearLoaded) has followed the books with the load.
    bool previousYear = false;
    if (ui::ShowResult(
            CheckPreviousYear(options_.previousYearSwitchedIn, run.CurrentCID, previousYear, QStringLiteral("set_start"))) &&
        previousYear)
      ui::ShowMessage(kPreviousYearFound, ui::Icon::Information);
    return;
  }
  loading_ = false;
  // The transaction has been rolled back: nothing of the load stays in
  // WK_COMPANY or the month tables, no set is current, and nothing of it is
  // on screen. A file that cannot be written has been said so, with what to
  // do.
  run.StartupStatus = 2;
  clearSetList();
  setSetButtonsEnabled(false);
}

void MainMenu::unloadScreen() {
  RunState& run = Run();
  if (run.StartupStatus == 0) {
    bool askBackup = true;
    if (!run.NowYearLoaded) {
      // The previous year is switched in: put the current year back first.
      ui::BusyCursor busy;
      lblMessage->setText(kRestoreText);
      lblMessage->setVisible(true);
      ui::Repaint(this);
      const Result back = PutCurrentYearBack(options_.resetNowYearData, QStringLiteral("Form_Unload"));
      lblMessage->setVisible(false);
      ui::Repaint(this);
      busy.restore();
      if (!ui::ShowResult(back)) {
        askBackup = false;
      } else if (!run.NowYearLoaded) {
        // The working tables still hold the previous year: a backup now
        // would put that year over the last good backup of the current one.
        ui::ShowMessage(kNoBackupWhilePreviousYear);
        askBackup = false;
      }
    }
    if (askBackup) {
      // The label may still carry the restore text; the backup shows its own.
      lblMessage->setText(kBackupText);
      if (ui::ShowMessage(QStringLiteral("系统自动进行数据备份，要执行吗?"), ui::Icon::Exclamation,
                          ui::Buttons::YesNo, ui::Answer::No) == ui::Answer::Yes) {
        options_.backUpAtExit({run.AppFolder, currentSetName(), this, lblMessage});
      }
    }
  }
  if (run.StartupStatus != 1) db::DbConnection().close();
  UnlockDatabaseFile();
  endProgram();
}

void ShowMainMenu() {
  if (MainMenu* m = ui::Screen::find<MainMenu>()) {
    m->show();
    m->raise();
    m->activateWindow();
  }
}

QUrl HomePageUrl(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return {};
  return url;
}

void MainMenu::endProgram() {
  if (options_.endProgram) {
    options_.endProgram();
    return;
  }
  // Every other window closes too, hidden ones included, without their own
  // unload bringing anybody back; then the event loop ends.
  ui::Screen::setEnding(true);
  if (frmOpenscr_) frmOpenscr_->closeByProgram();
  const auto windows = QApplication::topLevelWidgets();
  for (QWidget* w : windows) {
    if (w != this && w != frmOpenscr_) w->close();
  }
  QCoreApplication::exit(0);
}

}  // namespace quilbo::shell
