/*
 * Browses the chart through three cascading lists. Choosing a node refills the lists below it from
 * ReadChildNodes, and a chosen node with no children under it fills the grid with its accounts
 * through set_sheet_data. The remembered codes daiCode_, chuCode_ and syoCode_ keep a repeated
 * choice from reloading anything. gridNode_ records the listed node, so a deletion can reload it.
 * Each row carries hidden columns that activeAccount reads back, and the edit and delete buttons
 * follow the account on the active row.
 */
#include "master/screens/prtKanjoKamokuSet.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "master/screens/InpKanjokamokuCh.h"
#include "platform/core/run_state.h"
#include "platform/db/result.h"
#include "screen_platform/report/print_access_report.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/grid_routines.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::master {

namespace {

// A centred, boxed label, used for the column captions of the legend's two tables.
QLabel* Caption(const QString& text) {
  auto* l = new QLabel(text);
  l->setAlignment(Qt::AlignCenter);
  l->setFrameShape(QFrame::Box);
  return l;
}

// The fixed legend beside the grid: the usual shape of the tree.
QWidget* Legend() {
  // Built from fixed labels only; nothing here reads the chart.
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);

  v->addWidget(new QLabel(QStringLiteral("损 益 分 类")));
  auto* pl = new QGridLayout;
  pl->addWidget(Caption(QStringLiteral("大分类")), 0, 0);
  pl->addWidget(Caption(QStringLiteral("中分类")), 0, 1);
  pl->addWidget(Caption(QStringLiteral("小分类")), 0, 2);
  pl->addWidget(new QLabel(QStringLiteral("日常盈亏")), 1, 0);
  pl->addWidget(new QLabel(QStringLiteral("营业盈亏")), 1, 1);
  pl->addWidget(new QLabel(QStringLiteral("营业收益\n营业费用\n制造原价")), 1, 2);
  pl->addWidget(new QLabel(QStringLiteral("营业外盈亏")), 2, 1);
  pl->addWidget(new QLabel(QStringLiteral("营业外收益\n营业外费用")), 2, 2);
  pl->addWidget(new QLabel(QStringLiteral("特别盈亏")), 3, 0);
  pl->addWidget(new QLabel(QStringLiteral("特别利益\n特别损失")), 3, 1);
  pl->addWidget(new QLabel(QStringLiteral("其他")), 4, 0);
  v->addLayout(pl);

  v->addSpacing(12);
  v->addWidget(new QLabel(QStringLiteral("贷借分类")));
  auto* bl = new QGridLayout;
  bl->addWidget(Caption(QStringLiteral("大分类")), 0, 0);
  bl->addWidget(Caption(QStringLiteral("中分类")), 0, 1);
  bl->addWidget(new QLabel(QStringLiteral("资产")), 1, 0);
  bl->addWidget(new QLabel(QStringLiteral("流动资产\n固定资产\n递延资产")), 1, 1);
  bl->addWidget(new QLabel(QStringLiteral("负债")), 2, 0);
  bl->addWidget(new QLabel(QStringLiteral("流动负债\n固定负债")), 2, 1);
  bl->addWidget(new QLabel(QStringLiteral("资本")), 3, 0);
  bl->addWidget(new QLabel(QStringLiteral("资本金\n法定预备金\n剩余金")), 3, 1);
  v->addLayout(bl);
  v->addStretch();
  return box;
}

// Every button of the screen gets the same 130 by 34 size.
QPushButton* Button(const char* name, const QString& caption, const QString& tip) {
  return ui::MakeButton(name, caption, tip, {130, 34});
}

}  // namespace

prtKanjoKamokuSet::prtKanjoKamokuSet() {
  setObjectName(QStringLiteral("prtKanjoKamokuSet"));

  auto* heading = ui::MakeHeading(QStringLiteral("会 计 科 目"), "lblTitle");

  cmbDaiBunrui = new QComboBox;
  cmbDaiBunrui->setObjectName(QStringLiteral("cmbDaiBunrui"));
  cmbChuBunrui = new QComboBox;
  cmbChuBunrui->setObjectName(QStringLiteral("cmbChuBunrui"));
  cmbSyoBunrui = new QComboBox;
  cmbSyoBunrui->setObjectName(QStringLiteral("cmbSyoBunrui"));
  auto* lists = new QHBoxLayout;
  for (auto [label, list] : {std::pair{QStringLiteral("大分类"), cmbDaiBunrui},
                             std::pair{QStringLiteral("中分类"), cmbChuBunrui},
                             std::pair{QStringLiteral("小分类"), cmbSyoBunrui}}) {
    list->setMinimumWidth(150);
    lists->addWidget(new QLabel(label));
    lists->addWidget(list);
  }
  lists->addStretch();

  spdSS = new ui::SheetGrid(kMinRows, ColCount);
  spdSS->setObjectName(QStringLiteral("spdSS"));
  spdSS->setColHeader(ColCode, QStringLiteral("编号"));
  spdSS->setColHeader(ColName, QStringLiteral("会计科目"));
  spdSS->setColHeader(ColSide, QStringLiteral("贷方·借方"));
  // The hidden columns carry kocode, jun and hojoset for each row; activeAccount and rowOf read
  // them back, so they are written together with the visible ones.
  for (int c = ColKocode; c <= ColHojo; ++c) spdSS->setColHidden(c, true);
  // A list: nothing is edited in its cells.
  for (int c = 1; c <= ColCount; ++c) spdSS->setColLocked(c, true);
  // Whole rows are selected, so the active row is the account the buttons act on.
  spdSS->setRowSelect(true);
  spdSS->setColWidth(ColCode, 70);
  spdSS->setColWidth(ColName, 220);
  spdSS->setColWidth(ColSide, 90);
  spdSS->setMinimumWidth(440);

  cmdSyusei = Button("cmdSyusei", QStringLiteral("修改科目(E)"), QStringLiteral("选择会计科目进行修改。"));
  cmdDelete = Button("cmdDelete", QStringLiteral("删除科目(L)"), QStringLiteral("选择会计科目进行删除。"));
  cmdInsatu = Button("cmdInsatu", QStringLiteral("打印(P)"), QStringLiteral("打印会计科目一览表。"));
  cmdBack = Button("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"));
  cmdSyusei->setEnabled(false);
  cmdDelete->setEnabled(false);

  auto* middle = new QHBoxLayout;
  middle->addWidget(spdSS, 1);
  middle->addWidget(Legend());

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdSyusei);
  buttons->addWidget(cmdDelete);
  buttons->addWidget(cmdInsatu);
  buttons->addStretch();
  buttons->addWidget(cmdBack);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(lists);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
  resize(800, 560);

  setTitle(QStringLiteral("会计科目"));
  setScreenKeys(ui::ScreenKey::All);

  // Index -1 comes from a list being emptied; only a real choice runs the handler.
  connect(cmbDaiBunrui, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) cmbDaiBunrui_Click();
  });
  connect(cmbChuBunrui, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) cmbChuBunrui_Click();
  });
  connect(cmbSyoBunrui, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) cmbSyoBunrui_Click();
  });
  // gridFocused_ is set at the grid's first focus and never cleared, so the account buttons stay
  // off until the user has entered the grid once.
  connect(spdSS, &ui::SheetGrid::gotFocus, this, [this] {
    gridFocused_ = true;
    updateButtons();
  });
  connect(spdSS->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateButtons(); });
  // A double-click on a row of 1 or more edits it; cmdSyusei_Click itself ignores a row without an
  // account.
  connect(spdSS, &ui::SheetGrid::cellDoubleClicked, this, [this](int row, int) {
    if (row >= 1) cmdSyusei_Click();
  });
  connect(cmdSyusei, &QPushButton::clicked, this, &prtKanjoKamokuSet::cmdSyusei_Click);
  connect(cmdDelete, &QPushButton::clicked, this, &prtKanjoKamokuSet::cmdDelete_Click);
  connect(cmdInsatu, &QPushButton::clicked, this, &prtKanjoKamokuSet::cmdInsatu_Click);
  connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);
}

bool prtKanjoKamokuSet::loadScreen() {
  loading_ = true;
  failed_ = false;
  // All three codes go back to "0", so the first choice differs from the remembered code and is
  // not skipped.
  daiCode_ = chuCode_ = syoCode_ = QStringLiteral("0");
  std::vector<ChartNode> majors;
  if (!ui::ShowResult(ReadChildNodes(QStringLiteral("000"), majors, QStringLiteral("Form_Load")))) {
    loading_ = false;
    return false;
  }
  fillList(cmbDaiBunrui, majors);
  // The first major node is chosen only when its name is not blank. The choice runs
  // cmbDaiBunrui_Click through the list's signal, which fillList no longer blocks, and that
  // cascades down to the grid.
  if (!majors.empty() && !majors.front().name.trimmed().isEmpty()) cmbDaiBunrui->setCurrentIndex(0);
  loading_ = false;
  // A failure in that cascade does not close the screen while loading_ holds; it sets failed_, and
  // the load then reports false.
  return !failed_;
}

void prtKanjoKamokuSet::fillList(QComboBox* list, const std::vector<ChartNode>& nodes) {
  // Filling selects nothing: the program's selection afterwards runs the choice.
  const QSignalBlocker block(list);
  list->clear();
  for (const ChartNode& n : nodes) list->addItem(n.name, n.code);
  // Index -1 makes chosenCode return an empty code until something is chosen.
  list->setCurrentIndex(-1);
}

QString prtKanjoKamokuSet::chosenCode(const QComboBox* list) const {
  return list->currentIndex() < 0 ? QString() : list->currentData().toString();
}

// Clears every cell up to maxRows, the hidden columns too, so activeAccount finds no kocode on a
// cleared row.
void prtKanjoKamokuSet::clearGrid() { ui::ClearGridBlock(*spdSS, 1, spdSS->maxRows(), 1, ColCount); }

void prtKanjoKamokuSet::cmbDaiBunrui_Click() {
  const QString code = chosenCode(cmbDaiBunrui);
  // Choosing the node already chosen reloads nothing.
  if (code.isEmpty() || code == daiCode_) return;
  daiCode_ = code;
  // The lower levels lose their choice and the grid loses its node before the read, so a failed
  // read leaves nothing stale listed.
  chuCode_ = syoCode_ = QStringLiteral("0");
  fillList(cmbChuBunrui, {});
  fillList(cmbSyoBunrui, {});
  clearGrid();
  gridNode_.clear();
  std::vector<ChartNode> middles;
  if (!ui::ShowResult(ReadChildNodes(code, middles, QStringLiteral("cmbDaiBunrui_Click")))) {
    fail();
    return;
  }
  fillList(cmbChuBunrui, middles);
  if (!middles.empty()) {
    cmbChuBunrui->setCurrentIndex(0);
  } else {
    // A major node without middle nodes lists the accounts hanging
    // directly under it, which the grid could not reach otherwise.
    set_sheet_data(code);
  }
  updateButtons();
}

// Same steps as the major list, one level down: the minor list is refilled, or the grid shows the
// middle node's own accounts when it has no minor nodes.
void prtKanjoKamokuSet::cmbChuBunrui_Click() {
  const QString code = chosenCode(cmbChuBunrui);
  if (code.isEmpty() || code == chuCode_) return;
  chuCode_ = code;
  syoCode_ = QStringLiteral("0");
  fillList(cmbSyoBunrui, {});
  clearGrid();
  gridNode_.clear();
  std::vector<ChartNode> minors;
  if (!ui::ShowResult(ReadChildNodes(code, minors, QStringLiteral("cmbChuBunrui_Click")))) {
    fail();
    return;
  }
  fillList(cmbSyoBunrui, minors);
  if (!minors.empty()) cmbSyoBunrui->setCurrentIndex(0);
  else set_sheet_data(code);
  updateButtons();
}

void prtKanjoKamokuSet::cmbSyoBunrui_Click() {
  const QString code = chosenCode(cmbSyoBunrui);
  // Nothing hangs below the minor level, so its node always fills the grid.
  if (code.isEmpty() || code == syoCode_) return;
  clearGrid();
  syoCode_ = code;
  set_sheet_data(code);
  updateButtons();
}

void prtKanjoKamokuSet::writeRow(int row, const ChartAccount& a) {
  spdSS->setText(row, ColCode, a.kmcode);
  spdSS->setText(row, ColName, a.kanname);
  // taikbn "0" shows as 借方 and every other value as 贷方; activeAccount turns the word back into "0"
  // or "1".
  spdSS->setText(row, ColSide, a.taikbn == u"0" ? QStringLiteral("借方") : QStringLiteral("贷方"));
  spdSS->setText(row, ColKocode, a.kocode);
  spdSS->setText(row, ColJun, QString::number(a.jun));
  spdSS->setText(row, ColHojo, a.hojoset);
}

bool prtKanjoKamokuSet::set_sheet_data(const QString& node) {
  std::vector<ChartAccount> accounts;
  if (!ui::ShowResult(ReadNodeAccounts(node, accounts, QStringLiteral("set_sheet_data")))) {
    fail();
    return false;
  }
  // Redraw stays off while the rows are rewritten, so the grid paints once at the end.
  spdSS->setRedraw(false);
  // The grid shrinks back to kMinRows first, so rows left over from a longer list go away.
  spdSS->setMaxRows(kMinRows);
  clearGrid();
  int n = 0;
  for (const ChartAccount& a : accounts) {
    ++n;
    // Rows are added one at a time past kMinRows. With 15 accounts, rows 1 to 13 already exist,
    // and n = 14 and n = 15 each grow the grid by one row.
    if (spdSS->maxRows() == n - 1) spdSS->setMaxRows(n);
    writeRow(n, a);
  }
  spdSS->setRedraw(true);
  // gridNode_ changes only after a successful read; cmdDelete reloads this node.
  gridNode_ = node;
  updateButtons();
  return true;
}

ChartAccount prtKanjoKamokuSet::activeAccount() const {
  const int row = spdSS->activeRow();
  ChartAccount a;
  // Rows start at 1. The hidden kocode column decides whether a row holds an account, and a blank
  // row gives an account whose kocode is empty.
  if (row < 1) return a;
  a.kocode = spdSS->text(row, ColKocode).trimmed();
  if (a.kocode.isEmpty()) return a;
  a.kmcode = spdSS->text(row, ColCode);
  a.kanname = spdSS->text(row, ColName);
  a.jun = spdSS->text(row, ColJun).toLongLong();
  a.hojoset = spdSS->text(row, ColHojo);
  a.taikbn = spdSS->text(row, ColSide) == u"借方" ? QStringLiteral("0") : QStringLiteral("1");
  return a;
}

int prtKanjoKamokuSet::rowOf(const QString& kocode) const {
  for (int r = 1; r <= spdSS->maxRows(); ++r)
    if (spdSS->text(r, ColKocode) == kocode) return r;
  // No grid row is numbered 0, so 0 marks a kocode that is not listed.
  return 0;
}

void prtKanjoKamokuSet::updateButtons() {
  // Edit and delete act on the account of the active row: with no account
  // there, neither the buttons nor their letter keys do anything.
  const bool onAccount = gridFocused_ && !activeAccount().kocode.isEmpty();
  cmdSyusei->setEnabled(onAccount);
  cmdDelete->setEnabled(onAccount);
}

void prtKanjoKamokuSet::cmdSyusei_Click() {
  const ChartAccount a = activeAccount();
  if (a.kocode.isEmpty()) return;
  // The editor may call back after this screen is gone; the guarded pointer then turns the call
  // into nothing.
  QPointer<prtKanjoKamokuSet> self(this);
  ui::Screen::open<InpKanjokamokuCh>(this, ui::OpenerMode::Hide, a.kocode, [self](const ChartAccount& stored) {
    if (self) self->accountStored(stored);
  });
}

void prtKanjoKamokuSet::accountStored(const ChartAccount& account) {
  const int row = rowOf(account.kocode);
  // An account that is no longer in the grid, as after another node was chosen, changes nothing.
  if (row == 0) return;
  spdSS->setText(row, ColCode, account.kmcode);
  spdSS->setText(row, ColName, account.kanname);
  spdSS->setText(row, ColJun, QString::number(account.jun));
  spdSS->setText(row, ColHojo, account.hojoset);
}

void prtKanjoKamokuSet::cmdDelete_Click() {
  const ChartAccount a = activeAccount();
  if (a.kocode.isEmpty()) return;
  if (!ui::ShowResult(DeleteChartAccount(Run().CurrentCID, a, [] {
        // The callback returns true only when the user answers Yes, which is also the default
        // answer.
        return ui::ShowMessage(QStringLiteral("清除科目的信息，可以吗？"), ui::Icon::Exclamation, ui::Buttons::YesNo,
                               ui::Answer::Yes) == ui::Answer::Yes;
      })))
    return;
  // The deleted account leaves the list at once.
  const int row = spdSS->activeRow();
  const int col = spdSS->activeCol();
  // Reloading the node drops the deleted row, and the active cell stays on the same row, clipped
  // to the new maxRows. For example, row 15 of a node with 15 accounts becomes row 14 once 14 are
  // left.
  if (set_sheet_data(gridNode_)) spdSS->setActiveCell(std::min(row, spdSS->maxRows()), col);
  updateButtons();
}

void prtKanjoKamokuSet::cmdInsatu_Click() {
  ui::BusyCursor busy;
  const Result filled = FillKanjoPrint(QStringLiteral("cmdInsatu_Click"));
  // The busy cursor is put back before ShowResult can show a message.
  busy.restore();
  if (!ui::ShowResult(filled)) return;
  ui::BusyCursor printing;
  // AppFolder ends in a separator, so the file name is appended directly.
  report::PrintAccessReport(Run().AppFolder + QStringLiteral("Ruzuzi.mdb"), kChartListReport, 1);
}

void prtKanjoKamokuSet::fail() {
  failed_ = true;
  setLoaded(false);
  // During the load the close is left to loadScreen's caller, which sees failed_. Afterwards the
  // close is queued, so the handler that failed finishes first.
  if (!loading_) QTimer::singleShot(0, this, [this] { close(); });
}

}  // namespace quilbo::master
