/*
 * Shows and edits one day voucher: a date box with previous and next buttons, receipts grid
 * spdSS1, payments grid spdSS2, transfer grid spdSS3 and the day's totals. loadScreen opens the
 * day through OpenDay. Each day change reads a DayContent that showDay spreads over the grids,
 * recording snapshots that later detect edits. Every cell edit recomputes the totals through
 * SumDayTotals and CheckDayTotals, and puts the row back when the totals would leave their range.
 * shown_ is the voucher on screen and the only target of SaveDay and ClearDay.
 */
#include "entry/screens/InpSokkoSiwake.h"

#include <optional>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "entry/day_opening.h"
#include "ledger/schema.h"
#include "platform/core/clock.h"
#include "platform/core/run_state.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/grid_routines.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/input_method.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"
#include "screen_links/screen_links.h"

namespace quilbo::entry {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kFuture = QStringLiteral("选择的日期是将来时，数据不存在。");
const QString kPast = QStringLiteral("选择的日期是过去时，数据不存在。");
const QString kBadDate = QStringLiteral("请正确输入凭证日期。");
// Colour of the "D" header of rows filled by fillTransferGrid; rows appended by AddTransferRow get
// the default colour.
const QColor kDeleteMarkerRed(255, 0, 0);

// Amount cells: two decimals, up to the amount limit either way.
ui::CellType AmountCell() {
  // Bounded from minus to plus Money::amountLimit(2), the same limit either way.
  return ui::CellType::number(2, -Money::amountLimit(2), Money::amountLimit(2), true);
}

// Description cells: a list open to typing, held to what the backup and the
// other record files carry.
ui::CellType DescriptionCell(const QString& tabSeparatedItems) {
  return ui::CellType::editableList(tabSeparatedItems, schema::kMaxFreeTextBytes);
}

// Width that shows the longest amount of a cell whole, never cut.
int AmountWidth(const QWidget* w) {
  // The negative limit, formatted with two decimals and separators, is the widest text an amount
  // cell can hold. 16 pixels of margin are added, with a floor of 120.
  return std::max(120, w->fontMetrics().horizontalAdvance((-Money::amountLimit(2)).format(2, true)) + 16);
}

ui::NumberBox* TotalBox(const char* name) {
  auto* box = new ui::NumberBox;
  box->setObjectName(QString::fromLatin1(name));
  box->setDecimals(2);
  box->setThousandsSeparators(true);
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::NoFocus);
  box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // At least 140 pixels, and wider when the widest amount needs it.
  box->setMinimumWidth(std::max(140, AmountWidth(box) + 16));
  return box;
}

QPushButton* Button(const char* name, const QString& caption, const QString& tip) {
  return ui::MakeButton(name, caption, tip, {96, 32});
}

// Redraw off on the grids for the life of the guard.
class RedrawOff {
 public:
  // Redraw comes back in the destructor, however the guarded block is left.
  explicit RedrawOff(std::initializer_list<ui::SheetGrid*> grids) : grids_(grids) {
    for (auto* g : grids_) g->setRedraw(false);
  }
  ~RedrawOff() {
    for (auto* g : grids_) g->setRedraw(true);
  }

 private:
  std::vector<ui::SheetGrid*> grids_;
};

// The account code of a posting account by its code and name; empty, after
// the box of a failed read, when it cannot be read.
QString KoCodeOf(const QString& kmcode, const QString& kanname) {
  // ShowResult has already shown any failure, so callers simply get an empty code.
  QString kocode;
  ui::ShowResult(return_KanjoKoCode(kmcode, kanname, kocode));
  return kocode;
}

}  // namespace

InpSokkoSiwake::InpSokkoSiwake(shell::DaySheetChoices choices) : choices_(choices) {
  setObjectName(QStringLiteral("InpSokkoSiwake"));
  // buildUi creates every widget the later calls use, so it runs first.
  buildUi();
  setTitle(QStringLiteral("日间结算"));
  // No letter shortcuts; Enter and Esc move on and back, also from cell to cell.
  setScreenKeys(ui::ScreenKey::EnterAsTab | ui::ScreenKey::EscAsBackTab);
}

// ================================================================= layout

void InpSokkoSiwake::setupCashGrid(ui::SheetGrid* grid) {
  // Columns count from 1. The header texts are indexed from CashColName, so they follow the column
  // order up to CashColCount. The code columns after the description stay hidden and carry the
  // row's keys into cashRows.
  grid->setMaxCols(CashColCount);
  grid->setColHidden(CashColHeader, true);
  const char* headers[] = {"科    目", "金    额", "摘    要", "KOCODE", "KMCODE", "TECODE", "AICODE", "TAIKBN"};
  for (int c = CashColName; c <= CashColCount; ++c) grid->setColHeader(c, QString::fromUtf8(headers[c - CashColName]));
  grid->setColLocked(CashColName, true);
  grid->setColType(CashColAmount, AmountCell());
  grid->setColType(CashColTekiyo, DescriptionCell(QString()));
  for (int c = CashColKocode; c <= CashColCount; ++c) grid->setColHidden(c, true);
  grid->setColWidth(CashColName, 120);
  grid->setColWidth(CashColAmount, AmountWidth(grid));
  grid->setColWidth(CashColTekiyo, 150);
  grid->setMinimumHeight(200);

  // The row is captured before every change so that totalsAfterEdit can put it back if the edit is
  // refused.
  connect(grid, &ui::SheetGrid::changing, this, [this, grid](int row, int) { beforeEdit_ = captureRow(grid, row); });
  connect(grid, &ui::SheetGrid::changed, this, [this, grid](int row, int) {
    dayEdited_ = true;
    totalsAfterEdit(grid, row);
  });
  // The column being entered chooses the input method: mode 0 for the description column, mode 1
  // for every other column.
  connect(grid, &ui::SheetGrid::leavingCell, this,
          [](int, int, int, int newCol, bool*) { ui::SwitchInputMethod(newCol == CashColTekiyo ? 0 : 1); });
  // Moving forward past the last receipt goes to the first payment amount; moving past the last
  // payment goes to the first transfer row.
  connect(grid, &ui::SheetGrid::advance, this, [this, grid](bool forward) {
    if (!forward) return;
    if (grid == spdSS1) {
      spdSS2->setActiveCell(1, CashColAmount);
      spdSS2->setFocus();
    } else {
      spdSS3->setActiveCell(1, TransferColHeader);
      spdSS3->setFocus();
    }
  });
}

void InpSokkoSiwake::setupTransferGrid() {
  spdSS3->setMaxCols(TransferColCount);
  const char* headers[] = {"汇总分类", "借    方", "贷    方", "借方辅助科目", "贷方辅助科目", "金    额", "摘    要",
                           "KRKOCODE", "KSKOCODE", "KRCODE", "KSCODE", "KRHOKOCODE", "KSHOKOCODE"};
  for (int c = TransferColPattern; c <= TransferColCount; ++c)
    spdSS3->setColHeader(c, QString::fromUtf8(headers[c - TransferColPattern]));
  // Pattern, account and sub-account columns start as empty lists; takeLists and
  // prepareTransferRow give each cell its items.
  for (int c = TransferColPattern; c <= TransferColCreditSub; ++c) spdSS3->setColType(c, ui::CellType::list(QString()));
  spdSS3->setColType(TransferColAmount, AmountCell());
  spdSS3->setColType(TransferColTekiyo, DescriptionCell(QString()));
  for (int c = TransferColKrkocode; c <= TransferColCount; ++c) spdSS3->setColHidden(c, true);
  spdSS3->setColWidth(TransferColHeader, 28);
  // Widths from TransferColPattern to TransferColTekiyo in column order; the amount's entry is
  // then replaced by the width of the widest amount.
  const int widths[] = {150, 130, 130, 120, 120, 120, 160};
  for (int c = TransferColPattern; c <= TransferColTekiyo; ++c) spdSS3->setColWidth(c, widths[c - TransferColPattern]);
  spdSS3->setColWidth(TransferColAmount, AmountWidth(spdSS3));
  spdSS3->setMinimumHeight(150);

  connect(spdSS3, &ui::SheetGrid::changing, this, [this](int row, int) { beforeEdit_ = captureRow(spdSS3, row); });
  connect(spdSS3, &ui::SheetGrid::changed, this, [this](int row, int col) { spdSS3_Change(col, row); });
  connect(spdSS3, &ui::SheetGrid::cellClicked, this, &InpSokkoSiwake::onTransferHeaderClicked);
  connect(spdSS3, &ui::SheetGrid::leavingCell, this,
          [](int, int, int, int newCol, bool*) { ui::SwitchInputMethod(newCol == TransferColTekiyo ? 0 : 1); });
  // Moving forward past the last transfer row appends a row and puts the cursor on its header.
  connect(spdSS3, &ui::SheetGrid::advance, this, [this](bool forward) {
    if (!forward) return;
    AddTransferRow(spdSS3->maxRows());
    spdSS3->setActiveCell(spdSS3->maxRows(), TransferColHeader);
    spdSS3->setFocus();
  });
  // The account label follows column resizes and horizontal scrolling.
  connect(spdSS3, &ui::SheetGrid::colWidthChanged, this, [this](int, int, int) { placeAccountLabel(); });
  connect(spdSS3, &ui::SheetGrid::leftColChanged, this, [this](int, int) { placeAccountLabel(); });
}

void InpSokkoSiwake::buildUi() {
  txtSyoriNen = new ui::DateBox;
  txtSyoriNen->setObjectName(QStringLiteral("txtSyoriNen"));
  txtSyoriNen->setMinimumWidth(110);
  // The box itself shows kBadDate for a text it cannot take as a date. txtSyoriNen_LostFocus and
  // cmdTouroku_Click see that case through refusedText.
  txtSyoriNen->setRefusalMessage(kBadDate);
  connect(txtSyoriNen, &ui::DateBox::lostFocus, this, &InpSokkoSiwake::txtSyoriNen_LostFocus);

  cmdZenjitu = Button("cmdZenjitu", QStringLiteral("前一日"), QStringLiteral("转至昨天的数据。"));
  cmdZenjitu->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  cmdYokujitu = Button("cmdYokujitu", QStringLiteral("后一日"), QStringLiteral("转至明天的数据。"));
  cmdYokujitu->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  cmdQuestion = Button("cmdQuestion", QString(), QStringLiteral("帮助"));
  cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  cmdQuestion->setMinimumSize(40, 32);

  numRate = ui::MakeRateBox();
  numRate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblRate_ = new QLabel(QStringLiteral("当日汇率"));

  txtZenjituZandaka = TotalBox("txtZenjituZandaka");
  txtHonjituZandaka = TotalBox("txtHonjituZandaka");
  txtHonjituRieki = TotalBox("txtHonjituRieki");
  txtSyunyuGokei = TotalBox("txtSyunyuGokei");
  txtSiireGokei = TotalBox("txtSiireGokei");
  txtNyukinGokei = TotalBox("txtNyukinGokei");
  txtSyukkinGokei = TotalBox("txtSyukkinGokei");

  spdSS1 = new ui::SheetGrid;
  spdSS1->setObjectName(QStringLiteral("spdSS1"));
  spdSS2 = new ui::SheetGrid;
  spdSS2->setObjectName(QStringLiteral("spdSS2"));
  spdSS3 = new ui::SheetGrid;
  spdSS3->setObjectName(QStringLiteral("spdSS3"));
  setupCashGrid(spdSS1);
  setupCashGrid(spdSS2);
  setupTransferGrid();

  cmdTouroku = Button("cmdTouroku", QStringLiteral("确 定"), QStringLiteral("登录当天的账目。"));
  cmdDelete = Button("cmdDelete", QStringLiteral("删 除"), QStringLiteral("从数据库中删除账目。"));
  cmdBack = Button("cmdBack", QStringLiteral("退 出"), QStringLiteral("退出本画面。"));
  connect(cmdTouroku, &QPushButton::clicked, this, &InpSokkoSiwake::cmdTouroku_Click);
  connect(cmdDelete, &QPushButton::clicked, this, &InpSokkoSiwake::cmdDelete_Click);
  connect(cmdBack, &QPushButton::clicked, this, &InpSokkoSiwake::cmdBack_Click);
  connect(cmdZenjitu, &QPushButton::clicked, this, &InpSokkoSiwake::cmdZenjitu_Click);
  connect(cmdYokujitu, &QPushButton::clicked, this, &InpSokkoSiwake::cmdYokujitu_Click);
  connect(cmdQuestion, &QPushButton::clicked, this, &InpSokkoSiwake::cmdQuestion_Click);

  // The top line: the day, moving between days, the rate, help.
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("处理日期")));
  top->addWidget(txtSyoriNen);
  top->addWidget(cmdZenjitu);
  top->addWidget(cmdYokujitu);
  top->addSpacing(24);
  top->addWidget(lblRate_);
  top->addWidget(numRate);
  top->addStretch();
  top->addWidget(cmdQuestion);

  // The two cash grids side by side with their subtotals.
  auto* cash = new QGridLayout;
  auto* receiptsLabel = new QLabel(QStringLiteral("收   入"));
  auto* paymentsLabel = new QLabel(QStringLiteral("支   出"));
  cash->addWidget(receiptsLabel, 0, 0);
  cash->addWidget(paymentsLabel, 0, 1);
  cash->addWidget(spdSS1, 1, 0);
  cash->addWidget(spdSS2, 1, 1);
  auto subtotal = [](const QString& caption, ui::NumberBox* box) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new QLabel(caption));
    row->addWidget(box);
    return row;
  };
  cash->addLayout(subtotal(QStringLiteral("收入小计"), txtSyunyuGokei), 2, 0);
  cash->addLayout(subtotal(QStringLiteral("支出小计"), txtSiireGokei), 2, 1);

  // The day totals and balances.
  auto* totals = new QGridLayout;
  const std::pair<const char*, ui::NumberBox*> boxes[] = {
      {"前日余额", txtZenjituZandaka}, {"收入总计", txtNyukinGokei},  {"支出总计", txtSyukkinGokei},
      {"当日余额", txtHonjituZandaka}, {"当日利润", txtHonjituRieki}};
  int column = 0;
  for (const auto& [caption, box] : boxes) {
    totals->addWidget(new QLabel(QString::fromUtf8(caption)), 0, column++, Qt::AlignRight);
    totals->addWidget(box, 0, column++);
  }

  // The label over the transfer grid's two account columns.
  labelStrip_ = new QWidget;
  labelStrip_->setFixedHeight(20);
  lblKanjokamoku = new QLabel(QStringLiteral("科        目"), labelStrip_);
  lblKanjokamoku->setObjectName(QStringLiteral("lblKanjokamoku"));
  lblKanjokamoku->setAlignment(Qt::AlignCenter);
  lblKanjokamoku->setFrameShape(QFrame::Box);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdTouroku);
  buttons->addWidget(cmdDelete);
  buttons->addWidget(cmdBack);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(cash, 3);
  layout->addLayout(totals);
  layout->addWidget(labelStrip_);
  layout->addWidget(spdSS3, 2);
  layout->addLayout(buttons);

  setTabOrder(txtSyoriNen, spdSS1);
  setTabOrder(spdSS1, spdSS2);
  setTabOrder(spdSS2, spdSS3);
  setTabOrder(spdSS3, cmdTouroku);
  setTabOrder(cmdTouroku, cmdDelete);
  setTabOrder(cmdDelete, cmdBack);
  resize(900, 660);
}

void InpSokkoSiwake::placeAccountLabel() {
  // Nothing to place before the label strip exists or before the grid has its credit column.
  if (!labelStrip_ || spdSS3->maxCols() < TransferColCredit) return;
  // Over the debit and the credit account columns (the view counts its
  // columns from 0, the grid from 1).
  const int left = spdSS3->columnViewportPosition(TransferColDebit - 1);
  // left is the debit column's x in the grid viewport, mapped into the strip's coordinates. The
  // label spans the debit and credit columns, which stand next to each other.
  const QPoint at = spdSS3->viewport()->mapTo(this, QPoint(left, 0)) - labelStrip_->mapTo(this, QPoint(0, 0));
  lblKanjokamoku->setGeometry(at.x(), 0, spdSS3->colWidth(TransferColDebit) + spdSS3->colWidth(TransferColCredit),
                              labelStrip_->height());
}

void InpSokkoSiwake::resizeEvent(QResizeEvent* event) {
  // The label is placed again whenever the screen's size or visibility moves the grid's columns.
  ui::Screen::resizeEvent(event);
  placeAccountLabel();
}

void InpSokkoSiwake::showEvent(QShowEvent* event) {
  ui::Screen::showEvent(event);
  placeAccountLabel();
}

// =================================================================== load

bool InpSokkoSiwake::loadScreen() {
  // Cleared for the load, so a focus change during it does not run txtSyoriNen_LostFocus's day
  // switch.
  dayLoaded_ = false;
  DayOpening opening;
  Result opened;
  {
    // The busy cursor is optional so the retry question can drop it while waiting for the user and
    // bring it back afterwards.
    std::optional<ui::BusyCursor> busy(std::in_place);
    OpenDayQuestions questions;
    // The question waits for the user with the normal pointer.
    questions.retryWhileInUse = [&busy, ask = ui::RetryQuestion(QStringLiteral("不打开日间结算"))] {
      busy.reset();
      const bool again = ask();
      busy.emplace();
      return again;
    };
    // OpenDay may create the missing day vouchers (choices_.createDayVouchers). It returns the day
    // to show, the period and the voucher range.
    opened = OpenDay(Run().CurrentCID, choices_.createDayVouchers, {Run().MinDenCode, Run().MaxDenCode},
                     QStringLiteral("Form_Load"), questions, opening);
  }
  if (!ui::ShowResult(opened)) return false;
  // The range the sheet keeps to, with the day vouchers the load made.
  Run().MinDenCode = opening.range.minDenCode;
  Run().MaxDenCode = opening.range.maxDenCode;
  const DaySheetPeriod& period = opening.period;
  fiscalStart_ = period.fiscalStart;
  entryLimit_ = period.entryLimit;
  cashAccount_ = period.cashAccount;
  fiscalEnd_ = period.fiscalEnd;
  // The rate box and its label appear only for a rated period; cmdTouroku_Click asks for a rate
  // only when the box is visible.
  numRate->setVisible(period.rated);
  lblRate_->setVisible(period.rated);
  refreshCaption();
  // showDay computes no totals; a totals failure here fails the load.
  showDay(opening.day);
  if (!CalcDayTotals()) return false;
  dayLoaded_ = true;
  txtSyoriNen->setFocus();
  // Skipped patterns are reported once, after the sheet is ready.
  if (!opening.skippedPatterns.isEmpty())
    ui::ShowMessage(QStringLiteral("以下汇总分类的日期设定不正确，没有自动录入：") + kLineBreak +
                    opening.skippedPatterns.join(kLineBreak));
  return true;
}

void InpSokkoSiwake::restoreOpener() {
  // Where closing the sheet leads, as chosen by the screen that opened it.
  switch (choices_.returnTo) {
    case shell::DaySheetReturn::MainMenu:
      shell::OpenScreen(shell::screens::MainMenu, nullptr);
      break;
    case shell::DaySheetReturn::Opener:
      ui::Screen::restoreOpener();
      break;
    case shell::DaySheetReturn::LedgerMenu:
      shell::OpenScreen(shell::screens::InOutMenu, nullptr);
      break;
  }
}

// Reloads the voucher on screen from the database; the totals are left to the caller.
bool InpSokkoSiwake::set_start_spread() { return loadDay(shown_); }

bool InpSokkoSiwake::loadDay(const DayVoucher& voucher) {
  DayContent day;
  // On a failed read the box is shown and the sheet keeps what it showed.
  if (!ui::ShowResult(ReadDayContent(Run().CurrentCID, voucher, day))) return false;
  showDay(day);
  return true;
}

void InpSokkoSiwake::showDay(const DayContent& day) {
  // The lists come first, because the fills below build their cells from patternCell_,
  // accountCell_ and descriptionCell_.
  takeLists(day.lists);
  accounts_ = day.accounts;
  shown_ = day.voucher;
  txtSyoriNen->setDateText(day.voucher.denday);
  txtZenjituZandaka->setValue(day.voucher.ydayzan);
  numRate->setValue(day.voucher.rate);
  // A freshly shown day counts as unedited until a cell changes.
  dayEdited_ = false;
  {
    RedrawOff off{spdSS1, spdSS2, spdSS3};
    fillCashGrid(spdSS1, day.receipts, receiptsSnapshot_);
    fillCashGrid(spdSS2, day.payments, paymentsSnapshot_);
    fillTransferGrid(day.transfers);
  }
}

void InpSokkoSiwake::takeLists(const SheetLists& lists) {
  lists_ = lists;
  patternCell_ = ui::CellType::list(lists.patterns);
  accountCell_ = ui::CellType::list(lists.accounts);
  descriptionCell_ = DescriptionCell(lists.descriptions);
}

void InpSokkoSiwake::setListCell(ui::SheetGrid* grid, int row, int col, const ui::CellType& type, const QString& text) {
  // Example: a line whose account left the chart shows its code with the missing-account text.
  // That text is added to a copy of the type for this cell alone, so the other cells' lists stay
  // as they were.
  if (type.kind == ui::CellType::Kind::List && !text.isEmpty() && !type.items.contains(text)) {
    // A text the list does not offer (an account no longer in the chart) is
    // offered by this cell alone, so the cell can show it.
    ui::CellType own = type;
    own.items << text;
    grid->setCellType(row, col, own);
  } else {
    grid->setCellType(row, col, type);
  }
  grid->setText(row, col, text);
}

void InpSokkoSiwake::fillCashGrid(ui::SheetGrid* grid, const QList<CashRow>& rows, EditSnapshot& snapshot) {
  // Emptying the grid first drops the cell types and texts of the day shown before.
  grid->setMaxRows(0);
  grid->setMaxRows(static_cast<int>(rows.size()));
  snapshot.clear();
  for (int r = 1; r <= rows.size(); ++r) {
    const CashRow& row = rows[r - 1];
    grid->setText(r, CashColName, row.name);
    grid->setValue(r, CashColAmount, row.amount);
    setListCell(grid, r, CashColTekiyo, descriptionCell_, row.tekiyo);
    // The snapshot holds the amount and description as the cells show them after formatting, which
    // are the same texts IsDayEdited later compares.
    snapshot.record(r, {grid->text(r, CashColAmount), grid->text(r, CashColTekiyo)});
    grid->setText(r, CashColKocode, row.kocode);
    grid->setText(r, CashColKmcode, row.kmcode);
    grid->setText(r, CashColTecode, row.tecode);
    grid->setText(r, CashColAicode, row.aicode);
    grid->setText(r, CashColTaikbn, row.taikbn);
  }
}

void InpSokkoSiwake::prepareTransferRow(int row, bool loaded, const LoadedTransfer* line) {
  // Shared empty list for sub-account cells whose account keeps no sub-accounts on transfer lines.
  static const ui::CellType noList = ui::CellType::list(QString());
  spdSS3->setRowHeader(row, QStringLiteral("D"), loaded ? kDeleteMarkerRed : QColor());
  const TransferRow empty;
  // A null line prepares a blank row with empty list cells; its amount and hidden key columns are
  // not written.
  const TransferRow& t = line ? line->row : empty;
  setListCell(spdSS3, row, TransferColPattern, patternCell_, t.pattern);
  setListCell(spdSS3, row, TransferColDebit, accountCell_, t.debit);
  setListCell(spdSS3, row, TransferColCredit, accountCell_, t.credit);
  setListCell(spdSS3, row, TransferColDebitSub,
              line && line->debitSubListed ? ui::CellType::list(line->debitSubList) : noList, t.debitSub);
  setListCell(spdSS3, row, TransferColCreditSub,
              line && line->creditSubListed ? ui::CellType::list(line->creditSubList) : noList, t.creditSub);
  setListCell(spdSS3, row, TransferColTekiyo, descriptionCell_, t.tekiyo);
  if (!line) return;
  // An empty stored amount shows as 0.
  spdSS3->setValue(row, TransferColAmount, t.amount.value_or(Money()));
  spdSS3->setText(row, TransferColKrkocode, t.krkocode);
  spdSS3->setText(row, TransferColKskocode, t.kskocode);
  spdSS3->setText(row, TransferColPatternKr, t.patternKr);
  spdSS3->setText(row, TransferColPatternKs, t.patternKs);
  spdSS3->setText(row, TransferColKeptKrHo, t.keptKrHo);
  spdSS3->setText(row, TransferColKeptKsHo, t.keptKsHo);
}

void InpSokkoSiwake::fillTransferGrid(const QList<LoadedTransfer>& lines) {
  spdSS3->setMaxRows(0);
  // At least two rows. With no lines, rows 1 and 2 are blank and row 1 shows amount 0. With one
  // line, row 2 is blank without an amount. With two or more lines, no blank row is added.
  spdSS3->setMaxRows(std::max(static_cast<int>(lines.size()), 2));
  transferSnapshot_.clear();
  int r = 0;
  for (const LoadedTransfer& line : lines) {
    prepareTransferRow(++r, true, &line);
    // Each row's texts are recorded as shown, so that IsDayEdited sees only real changes.
    transferSnapshot_.record(r, transferRow(r).texts());
  }
  // At least two rows; the first of them shows the amount 0.
  for (++r; r <= 2; ++r) {
    prepareTransferRow(r, true, nullptr);
    if (r == 1) spdSS3->setValue(r, TransferColAmount, Money());
    transferSnapshot_.record(r, transferRow(r).texts());
  }
  placeAccountLabel();
}

// ================================================================= totals

QList<CashRow> InpSokkoSiwake::cashRows(const ui::SheetGrid* grid) const {
  QList<CashRow> rows;
  for (int r = 1; r <= grid->maxRows(); ++r) {
    CashRow row;
    row.name = grid->text(r, CashColName);
    // An empty amount cell counts as 0 in the save.
    row.amount = grid->value(r, CashColAmount).value_or(Money());
    row.tekiyo = grid->text(r, CashColTekiyo);
    row.kocode = grid->text(r, CashColKocode);
    row.kmcode = grid->text(r, CashColKmcode);
    row.tecode = grid->text(r, CashColTecode);
    row.aicode = grid->text(r, CashColAicode);
    row.taikbn = grid->text(r, CashColTaikbn);
    rows << row;
  }
  return rows;
}

TransferRow InpSokkoSiwake::transferRow(int r) const {
  TransferRow row;
  row.pattern = spdSS3->text(r, TransferColPattern);
  row.debit = spdSS3->text(r, TransferColDebit);
  row.credit = spdSS3->text(r, TransferColCredit);
  row.debitSub = spdSS3->text(r, TransferColDebitSub);
  row.creditSub = spdSS3->text(r, TransferColCreditSub);
  // The cell's text is kept beside its value, which stays unset when the cell gives none.
  row.amountText = spdSS3->text(r, TransferColAmount);
  row.amount = spdSS3->value(r, TransferColAmount);
  row.tekiyo = spdSS3->text(r, TransferColTekiyo);
  row.krkocode = spdSS3->text(r, TransferColKrkocode);
  row.kskocode = spdSS3->text(r, TransferColKskocode);
  row.patternKr = spdSS3->text(r, TransferColPatternKr);
  row.patternKs = spdSS3->text(r, TransferColPatternKs);
  row.keptKrHo = spdSS3->text(r, TransferColKeptKrHo);
  row.keptKsHo = spdSS3->text(r, TransferColKeptKsHo);
  return row;
}

QList<TransferRow> InpSokkoSiwake::transferRows() const {
  QList<TransferRow> rows;
  for (int r = 1; r <= spdSS3->maxRows(); ++r) rows << transferRow(r);
  return rows;
}

bool InpSokkoSiwake::CalcDayTotals() {
  // A box and false come only when the totals could not be summed at all.
  bool shown = false;
  const Result refusal = showTotals(&shown);
  if (shown) return true;  // beyond a range as stored: the save says so
  ui::ShowResult(refusal);
  return false;
}

// Receipts and payments go in row order, with empty cells as 0. On a failed sum the boxes keep
// their old values and totalsInRange_ turns false. Otherwise the boxes show the new totals, and
// totalsInRange_ records whether CheckDayTotals accepts them.
Result InpSokkoSiwake::showTotals(bool* shown) {
  if (shown) *shown = false;
  QList<Money> receipts, payments;
  for (int r = 1; r <= spdSS1->maxRows(); ++r) receipts << spdSS1->value(r, CashColAmount).value_or(Money());
  for (int r = 1; r <= spdSS2->maxRows(); ++r) payments << spdSS2->value(r, CashColAmount).value_or(Money());
  DayTotals t;
  if (Result summed = SumDayTotals(receipts, payments, transferRows(), cashAccount_, txtZenjituZandaka->value(),
                                   [this](const QString& k) -> const AccountInfo* {
                                     // Gives null for a code that is not among the chart accounts
                                     // read with the day.
                                     auto it = accounts_.constFind(k);
                                     return it == accounts_.constEnd() ? nullptr : &*it;
                                   },
                                   t);
      !summed) {
    totalsInRange_ = false;
    return summed;
  }
  txtSyunyuGokei->setValue(t.receipts);
  txtSiireGokei->setValue(t.payments);
  txtNyukinGokei->setValue(t.cashIn);
  txtSyukkinGokei->setValue(t.cashOut);
  txtHonjituRieki->setValue(t.profit);
  txtHonjituZandaka->setValue(t.closing);
  if (shown) *shown = true;
  Result refusal = CheckDayTotals(t);
  totalsInRange_ = refusal.ok();
  return refusal;
}

InpSokkoSiwake::RowBefore InpSokkoSiwake::captureRow(const ui::SheetGrid* grid, int row) const {
  RowBefore before;
  before.grid = grid;
  before.row = row;
  // The type, text and value of every column are kept, so putBack can restore list cells together
  // with their own items.
  for (int c = 1; c <= grid->maxCols(); ++c) {
    before.types << grid->cellType(row, c);
    before.texts << grid->text(row, c);
    before.values << grid->value(row, c);
  }
  before.header = grid->rowHeader(row);
  before.headerColor = grid->rowHeaderColor(row);
  return before;
}

void InpSokkoSiwake::putBack(ui::SheetGrid* grid, const RowBefore& before) {
  const int row = before.row;
  for (int c = 1; c <= before.types.size() && c <= grid->maxCols(); ++c) {
    const ui::CellType& type = before.types[c - 1];
    grid->setCellType(row, c, type);
    // Number cells get their value back, so their formatting is redone. Other cells, and number
    // cells without a value, get their text back.
    if (type.kind == ui::CellType::Kind::Number && before.values[c - 1]) grid->setValue(row, c, *before.values[c - 1]);
    else grid->setText(row, c, before.texts[c - 1]);
  }
  grid->setRowHeader(row, before.header, before.headerColor);
}

bool InpSokkoSiwake::totalsAfterEdit(ui::SheetGrid* grid, int row) {
  // Whether the totals stood in range before this edit decides whether an out-of-range result is
  // tolerated.
  const bool wereInRange = totalsInRange_;
  bool shown = false;
  const Result refusal = showTotals(&shown);
  // Refused is the edit that carries the totals out of their range (or
  // beyond what can be summed); a day stored beyond them stays editable
  // and its save says why it is refused.
  if (refusal.ok() || (shown && !wereInRange)) return true;
  // The row is put back only when the captured row is this grid's row; otherwise only the refusal
  // is shown.
  if (beforeEdit_.grid == grid && beforeEdit_.row == row) {
    putBack(grid, beforeEdit_);
    (void)showTotals();  // the row as it was: within the range it stood in
  }
  grid->refuseEdit(refusal.refusal());
  return false;
}

// dayEdited_ alone would also count an edit typed back to the stored text. Comparing against the
// snapshots tells whether anything differs now.
bool InpSokkoSiwake::IsDayEdited() const {
  for (int r = 1; r <= spdSS1->maxRows(); ++r)
    if (receiptsSnapshot_.differs(r, {spdSS1->text(r, CashColAmount), spdSS1->text(r, CashColTekiyo)})) return true;
  for (int r = 1; r <= spdSS2->maxRows(); ++r)
    if (paymentsSnapshot_.differs(r, {spdSS2->text(r, CashColAmount), spdSS2->text(r, CashColTekiyo)})) return true;
  const QList<TransferRow> rows = transferRows();
  for (int r = 1; r <= rows.size(); ++r)
    if (transferSnapshot_.differs(r, rows[r - 1].texts())) return true;
  return false;
}

// ========================================================= transfer grid

void InpSokkoSiwake::AddTransferRow(int row) {
  // The lists are read again each time, so patterns or accounts added since the load appear in the
  // new row. A failed read shows its box and adds nothing.
  SheetLists lists;
  if (!ui::ShowResult(ReadSheetLists(Run().CurrentCID, lists))) return;
  takeLists(lists);
  // Only an append after the current last row grows the grid; any other call just refreshes the
  // lists.
  if (row != spdSS3->maxRows()) return;
  const int r = row + 1;
  spdSS3->setMaxRows(r);
  prepareTransferRow(r, false, nullptr);
  // A new row starts with amount 0, and its snapshot records that, so an untouched appended row
  // does not count as an edit.
  spdSS3->setValue(r, TransferColAmount, Money());
  transferSnapshot_.record(r, transferRow(r).texts());
}

// Reads the sub-account list of the chosen account and gives it to that side's sub-account cell; a
// failed read shows its box and changes nothing.
bool InpSokkoSiwake::set_spread_Hojokamoku(int row, int accountCol, const QString& kmcode, const QString& kanname) {
  QString list;
  if (!ui::ShowResult(SubAccountListFor(Run().CurrentCID, kmcode, kanname, list))) return false;
  const bool debit = accountCol == TransferColDebit;
  const int col = debit ? TransferColDebitSub : TransferColCreditSub;
  spdSS3->setCellType(row, col, ui::CellType::list(list));
  // With items, the first is selected; without any, the cell is emptied.
  if (!ui::SplitListItems(list).isEmpty()) spdSS3->setListIndex(row, col, 0);
  else spdSS3->setText(row, col, QString());
  // Choosing a side's account again drops the sub-account key kept from the loaded line for that
  // side.
  spdSS3->setText(row, debit ? TransferColKeptKrHo : TransferColKeptKsHo, QString());
  return true;
}

InpSokkoSiwake::PatternSide InpSokkoSiwake::applyPatternSide(int row, int accountCol, const QString& kmcode) {
  // Only a posting account in use can stand in the cell; any other code
  // would show one account and post to another.
  const qsizetype i = lists_.accountCodes.indexOf(kmcode);
  if (i < 0) return PatternSide::NoAccount;
  const QString name = lists_.accountNames[i];
  spdSS3->setText(row, accountCol, kmcode + QLatin1Char(' ') + name);
  if (!set_spread_Hojokamoku(row, accountCol, kmcode, name)) return PatternSide::Failed;
  // The side's KOCODE goes to its hidden key column. It is empty after a failed read, whose box
  // KoCodeOf has already shown.
  spdSS3->setText(row, accountCol == TransferColDebit ? TransferColKrkocode : TransferColKskocode,
                  KoCodeOf(kmcode, name));
  return PatternSide::Filled;
}

void InpSokkoSiwake::spdSS3_Change(int col, int row) {
  dayEdited_ = true;
  if (col == TransferColPattern) {
    const QString text = spdSS3->text(row, TransferColPattern);
    // An emptied pattern cell drops the pattern codes but keeps the accounts already filled.
    if (text.trimmed().isEmpty()) {
      spdSS3->setText(row, TransferColPatternKr, QString());
      spdSS3->setText(row, TransferColPatternKs, QString());
      totalsAfterEdit(spdSS3, row);
      return;
    }
    // The chosen item stands for one pattern: its two codes are taken as a
    // pair, never split again from the run-together code.
    const JournalPattern* chosen = nullptr;
    // listIndex counts the empty item as 0, so item n is patternRows[n-1]. It is used when its
    // text matches, which picks the right one of two patterns sharing an item text; otherwise the
    // first pattern with that text is taken.
    const int index = spdSS3->listIndex(row, TransferColPattern);
    if (index >= 1 && index <= lists_.patternRows.size() && lists_.patternRows[index - 1].item() == text)
      chosen = &lists_.patternRows[index - 1];
    for (qsizetype i = 0; !chosen && i < lists_.patternRows.size(); ++i)
      if (lists_.patternRows[i].item() == text) chosen = &lists_.patternRows[i];
    // A text that matches no pattern only updates the totals.
    if (!chosen) {
      totalsAfterEdit(spdSS3, row);
      return;
    }
    const JournalPattern pattern = *chosen;
    // Debit first, then credit. A Failed side returns at once after its box. NoAccount clears the
    // pattern cell and codes and leaves any side already filled in place.
    for (const auto& [accountCol, code, missing] :
         {std::tuple{TransferColDebit, pattern.krcode, QStringLiteral("借方科目名称未被录入。")},
          std::tuple{TransferColCredit, pattern.kscode, QStringLiteral("贷方科目名称未被录入。")}}) {
      const PatternSide side = applyPatternSide(row, accountCol, code);
      if (side == PatternSide::Failed) return;
      if (side == PatternSide::NoAccount) {
        ui::ShowMessageTitled(QStringLiteral("错误"), missing);
        spdSS3->setText(row, TransferColPattern, QString());
        spdSS3->setText(row, TransferColPatternKr, QString());
        spdSS3->setText(row, TransferColPatternKs, QString());
        return;
      }
    }
    // The pattern's description and its two codes, as a pair, go in only after both sides are
    // filled.
    spdSS3->setText(row, TransferColTekiyo, pattern.tename);
    spdSS3->setText(row, TransferColPatternKr, pattern.krcode);
    spdSS3->setText(row, TransferColPatternKs, pattern.kscode);
    totalsAfterEdit(spdSS3, row);
    return;
  }
  if (col == TransferColDebit || col == TransferColCredit) {
    QString name;
    // The cell text "KMCODE KANNAME" splits at its first blank. An emptied cell gives an empty
    // code, an empty sub-account list and an empty KOCODE.
    const QString code = text::SplitAtFirstSpace(spdSS3->text(row, col), name);
    if (set_spread_Hojokamoku(row, col, code, name)) {
      spdSS3->setText(row, col == TransferColDebit ? TransferColKrkocode : TransferColKskocode,
                      code.isEmpty() ? QString() : KoCodeOf(code, name));
      totalsAfterEdit(spdSS3, row);
    }
    return;
  }
  // Sub-account and description changes leave the totals as they are.
  if (col == TransferColAmount) totalsAfterEdit(spdSS3, row);
}

void InpSokkoSiwake::onTransferHeaderClicked(int row, int col) {
  // Only a click on the header of an existing row deletes it, after DeleteGridRow's confirmation.
  if (col != TransferColHeader || row < 1 || row > spdSS3->maxRows()) return;
  const RowBefore before = captureRow(spdSS3, row);
  if (ui::DeleteGridRow(*spdSS3, row) != ui::Answer::Yes) return;
  dayEdited_ = true;
  spdSS3->setMaxRows(spdSS3->maxRows() - 1);
  const bool wereInRange = totalsInRange_;
  bool shown = false;
  // The same rule as totalsAfterEdit: the deletion stays when the totals remain in range, or when
  // they were already out of range before it.
  if (const Result refusal = showTotals(&shown); !refusal.ok() && (!shown || wereInRange)) {
    // The totals without the row would leave their range: the row stays.
    spdSS3->insertRow(row);
    putBack(spdSS3, before);
    (void)showTotals();
    ui::ShowResult(refusal);
    return;
  }
  // The grid keeps at least two rows; with one left, a blank row is appended.
  if (spdSS3->maxRows() == 1) AddTransferRow(1);
}

// ============================================================ moving days

bool InpSokkoSiwake::CheckVoucherDate() {
  // Checks in order: an empty box, a text that is not a date, then the range from fiscal start to
  // entry limit. 'yyyy/mm/dd' texts compare in date order.
  if (txtSyoriNen->isNull()) {
    ui::ShowMessage(QStringLiteral("请输入日期。"), ui::Icon::None);
    return false;
  }
  const QString day = txtSyoriNen->dateText();
  if (!dates::FromText(day)) {
    ui::ShowMessage(kBadDate);
    return false;
  }
  if (day < fiscalStart_ || day > entryLimit_) {
    ui::ShowMessage(QStringLiteral("超过凭证日期的输入范围。"));
    return false;
  }
  return true;
}

Result InpSokkoSiwake::readMovingDays(const std::function<Result()>& read) {
  // While another program holds the database the read is offered again; the caption names what
  // declining does.
  return ui::RetriedWhileDatabaseInUse(read, QStringLiteral("不变更日期"));
}

bool InpSokkoSiwake::ShowDay(const QString& procedure) {
  if (!CheckVoucherDate()) return false;
  VoucherLookup found;
  if (!ui::ShowResult(readMovingDays([&] {
        // Looked up by the date box's text, not by shown_.
        return ReadDayVoucher(Run().CurrentCID, VoucherColumn::DENDAY, txtSyoriNen->dateText(), found, procedure);
      })))
    return false;
  if (found.found < 1) {
    ui::ShowMessage(QStringLiteral("符合日期的数据不存在。"));
    return false;
  }
  const QString code = found.voucher.dencode;
  // Voucher codes compare as zero-padded text, so "00012" lies between "00001" and "00100".
  if (code < Run().MinDenCode || code > Run().MaxDenCode) {
    ui::ShowMessage(QStringLiteral("选择范围内没有数据。") + kLineBreak + QStringLiteral("请确认选择范围是否合适。"));
    return false;
  }
  DayContent day;
  if (!ui::ShowResult(readMovingDays([&] {
        // The busy cursor lasts only for each read attempt.
        ui::BusyCursor busy;
        return ReadDayContent(Run().CurrentCID, found.voucher, day);
      })))
    return false;
  // Nothing on screen changes until both reads have succeeded.
  showDay(day);
  return CalcDayTotals();
}

// Puts the shown voucher's day back in the date box after a refused or failed move.
void InpSokkoSiwake::restoreDate() { txtSyoriNen->setDateText(shown_.denday); }

bool InpSokkoSiwake::confirmLeavingDay(bool leaving) {
  // Asks only when a change was made and the grids still differ from their snapshots. Leaving the
  // sheet and changing the day ask different questions, both defaulting to Yes.
  if (!dayEdited_ || !IsDayEdited()) return true;
  const QString text = leaving ? QStringLiteral("编辑过程中的数据并未被录入，立即结束可以吗？")
                               : QStringLiteral("编辑过程中的数据还未确定，是要变更日期吗？");
  return ui::ShowMessage(text + kLineBreak, ui::Icon::Exclamation, ui::Buttons::YesNo, ui::Answer::Yes) ==
         ui::Answer::Yes;
}

void InpSokkoSiwake::cmdYokujitu_Click() {
  // The base is the typed date when it reads as a date, else the shown day.
  std::optional<QDate> base = dates::FromText(text::NormalizeDateText(txtSyoriNen->dateText()));
  if (!base) base = dates::FromText(shown_.denday);
  if (!base) return;
  const QDate next = base->addDays(1);
  // A day after today is refused before any question about unsaved edits.
  if (dates::ToText(next) > dates::ToText(Clock::today())) {
    ui::ShowMessage(kFuture + kLineBreak);
    return;
  }
  if (!confirmLeavingDay(false)) return;
  txtSyoriNen->setDate(next);
  // A refused or failed move puts the shown day back in the box.
  if (!ShowDay(QStringLiteral("cmdYokujitu_Click"))) restoreDate();
}

std::optional<VoucherLookup> InpSokkoSiwake::readFirstVoucher(const QString& procedure) {
  VoucherLookup first;
  if (!ui::ShowResult(readMovingDays([&] {
        // Voucher number "00001" is the set's first voucher, and its day is the earliest the sheet
        // can move to. A failed read restores the date box and gives nullopt.
        return ReadDayVoucher(Run().CurrentCID, VoucherColumn::DENNO, VoucherCodeText(1), first, procedure);
      }))) {
    restoreDate();
    return std::nullopt;
  }
  return first;
}

void InpSokkoSiwake::cmdZenjitu_Click() {
  std::optional<QDate> base = dates::FromText(text::NormalizeDateText(txtSyoriNen->dateText()));
  if (!base) base = dates::FromText(shown_.denday);
  if (!base) return;
  // Here the unsaved-edit question comes before the earliest-day check, unlike the next-day
  // button's order.
  if (!confirmLeavingDay(false)) return;
  const QDate previous = base->addDays(-1);
  txtSyoriNen->setDate(previous);
  const std::optional<VoucherLookup> read = readFirstVoucher(QStringLiteral("cmdZenjitu_Click"));
  if (!read) return;
  const VoucherLookup& first = *read;
  // Without a first voucher this check is skipped, and ShowDay reports that the day has no data.
  if (first.found == 1 && dates::ToText(previous) < first.voucher.denday) {
    ui::ShowMessage(kPast + kLineBreak);
    restoreDate();
    return;
  }
  if (!ShowDay(QStringLiteral("cmdZenjitu_Click"))) restoreDate();
}

void InpSokkoSiwake::txtSyoriNen_LostFocus() {
  // Ignored until the load has shown its day.
  if (!dayLoaded_) return;
  // An impossible or half-typed date is not a day: the box has said so and
  // keeps the text for correction; the day shown stays.
  if (!txtSyoriNen->refusedText().isEmpty()) return;
  const QString typed = txtSyoriNen->dateText();
  // Retyping the shown day switches nothing and only moves the focus.
  if (typed != shown_.denday) {
    // Each refusal below puts the shown day's date back: declined unsaved edits, a future day, no
    // first voucher, or a day before it.
    if (!confirmLeavingDay(false)) {
      restoreDate();
      return;
    }
    if (typed > dates::ToText(Clock::today())) {
      ui::ShowMessage(kFuture + kLineBreak);
      restoreDate();
      return;
    }
    const std::optional<VoucherLookup> read = readFirstVoucher(QStringLiteral("txtSyoriNen_LostFocus"));
    if (!read) return;
    const VoucherLookup& first = *read;
    if (first.found < 1) {
      ui::ShowStandardError(kOwnError, QStringLiteral("没有凭证数据。"), QStringLiteral("txtSyoriNen_LostFocus"));
      restoreDate();
      return;
    }
    if (typed < first.voucher.denday) {
      ui::ShowMessage(kPast + kLineBreak);
      restoreDate();
      return;
    }
    if (!ShowDay(QStringLiteral("txtSyoriNen_LostFocus"))) restoreDate();
  }
  // Leaving by Enter or Tab goes on to the first amount; a click on another
  // cell or control keeps the focus where the user put it.
  if (txtSyoriNen->lostFocusReason() != Qt::TabFocusReason) return;
  spdSS1->setActiveCell(1, CashColAmount);
  spdSS1->setFocus();
}

// ======================================================= saving, leaving

void InpSokkoSiwake::cmdTouroku_Click() {
  // Each grid's open editor is committed first, so its text is in the cells collected below.
  for (ui::SheetGrid* g : {spdSS1, spdSS2, spdSS3})
    if (!g->commitEdit()) return;  // a refused amount: nothing is saved
  // A date left uncorrected in the box: nothing is saved until it is.
  if (!txtSyoriNen->refusedText().isEmpty()) {
    ui::ShowMessage(kBadDate);
    txtSyoriNen->setFocus();
    return;
  }
  // The save goes to the shown voucher; the date box shows that day.
  if (txtSyoriNen->dateText() != shown_.denday) restoreDate();
  if (!CheckVoucherDate()) {
    txtSyoriNen->setFocus();
    return;
  }
  // The shown day must lie within the fiscal year that ends on fiscalEnd_.
  if (!ui::ShowResult(CheckDayInFiscalYear(shown_.denday, fiscalEnd_))) {
    txtSyoriNen->setFocus();
    return;
  }
  // A zero rate is refused only where the rate box is shown.
  if (numRate->isVisibleTo(this) && numRate->value().isZero()) {
    ui::ShowMessage(QStringLiteral("汇率未输入。"));
    numRate->setFocus();
    return;
  }
  DaySave in;
  in.voucher = shown_;
  in.receipts = cashRows(spdSS1);
  in.payments = cashRows(spdSS2);
  in.transfers = transferRows();
  in.rate = numRate->value();
  in.cashAccount = cashAccount_;
  Money closing;
  // While another program holds the file nothing is saved and the day stays
  // on the sheet as typed; declined, no box follows.
  const Result saved = ui::RetriedWhileDatabaseInUse(
      [&] {
        // The lambda may run again after the user agrees to retry; each attempt gets its own busy
        // cursor.
        ui::BusyCursor busy;
        return SaveDay(Run().CurrentCID, in, closing);
      },
      QStringLiteral("不保存这一天的数据"));
  if (!ui::ShowResult(saved)) return;
  // A save changes only the closing balance and rate kept in shown_.
  shown_.dayzan = closing;
  shown_.rate = in.rate;
  ui::ShowMessage(QStringLiteral("数据保存成功。"));
  txtSyoriNen->setFocus();
  dayEdited_ = false;
}

void InpSokkoSiwake::cmdDelete_Click() {
  bool hasLines = false;
  // A voucher without journal lines has nothing to clear.
  if (!ui::ShowResult(VoucherHasLines(Run().CurrentCID, shown_.dencode, hasLines))) return;
  if (!hasLines) {
    ui::ShowMessage(QStringLiteral("这个凭证不存在。"));
    return;
  }
  const QString question = QStringLiteral("单击“确定”后，此日的数据就被全部删除。") + kLineBreak +
                           QStringLiteral("要想删除汇总分类数据，请单击汇总分类数据所在行最左边的“D”。") + kLineBreak +
                           kLineBreak + QStringLiteral("是要删除此日的数据吗？");
  // The question defaults to Cancel; any answer but OK leaves the day as it is.
  if (ui::ShowMessage(question, ui::Icon::Exclamation, ui::Buttons::OkCancel, ui::Answer::Cancel) != ui::Answer::Ok)
    return;
  // The shown voucher is kept before ClearDay, so the stored day can be read again by its code if
  // the clear fails.
  const DayVoucher before = shown_;
  DayContent emptied;
  if (ui::ShowResult(ClearDay(Run().CurrentCID, shown_, emptied))) {
    // On success, the emptied day read inside the transaction is shown with fresh totals.
    showDay(emptied);
    CalcDayTotals();
    dayEdited_ = false;
    return;
  }
  // Rolled back: show the day as it is stored again. A read that fails
  // too leaves the sheet as it is, after the box of the failure.
  VoucherLookup stored;
  if (ReadDayVoucher(Run().CurrentCID, VoucherColumn::DENCODE, before.dencode, stored,
                     QStringLiteral("cmdDelete_Click"))
          .ok() &&
      stored.found == 1 && loadDay(stored.voucher))
    CalcDayTotals();
}

void InpSokkoSiwake::cmdBack_Click() {
  // Unsaved edits are confirmed before the screen closes.
  if (!confirmLeavingDay(true)) return;
  close();
}

// Opens the shell::screens::Manyual screen, passing this screen to OpenScreen.
void InpSokkoSiwake::cmdQuestion_Click() { shell::OpenScreen(shell::screens::Manyual, this); }

}  // namespace quilbo::entry
