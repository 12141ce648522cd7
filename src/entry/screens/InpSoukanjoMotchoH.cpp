/*
 * Shows, read-only, the correction lines of one ledger kind for the current year and opens the
 * chosen line's voucher in the day sheet. The constructor builds the labels, the grid and the
 * buttons. loadScreen reads the lines once and fills the grid. When the active row changes in a
 * sub-ledger, the label shows that row's hidden sub-account. cmdsyusei_Click turns the active
 * row's day and number into a voucher's DENCODE, stores it in the run state and opens
 * InpSokkoSiwake, hiding this screen.
 */
#include "entry/screens/InpSoukanjoMotchoH.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "entry/screens/InpSokkoSiwake.h"
#include "platform/core/clock.h"
#include "platform/core/run_state.h"
#include "platform/db/result.h"
#include "platform/text/text_routines.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::entry {

namespace {

const QString kGeneralTitle = QStringLiteral("总账数据显示");
const QString kSubTitle = QStringLiteral("辅助账打印预览");

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(tip);
  // Auto-default is off, so a button that takes focus does not become the default button.
  b->setAutoDefault(false);
  b->setMinimumSize(110, 32);
  return b;
}

// Amount cells: two decimals with thousands separators.
ui::CellType AmountCell() {
  return ui::CellType::number(2, -Money::amountLimit(2), Money::amountLimit(2), true);
}

// Redraw off for the life of the guard, also when the fill fails.
class RedrawOff {
 public:
  explicit RedrawOff(ui::SheetGrid* grid) : grid_(grid) { grid_->setRedraw(false); }
  ~RedrawOff() { grid_->setRedraw(true); }

 private:
  ui::SheetGrid* grid_;
};

}  // namespace

InpSoukanjoMotchoH::InpSoukanjoMotchoH(LedgerChoices choices) : choices_(std::move(choices)) {
  setObjectName(QStringLiteral("InpSoukanjoMotchoH"));
  setTitle(kGeneralTitle);
  setScreenKeys(ui::ScreenKey::LetterButtons | ui::ScreenKey::XLeaves);

  lbltitle = new QLabel(kGeneralTitle, this);
  lbltitle->setObjectName(QStringLiteral("lbltitle"));
  QFont titleFont = lbltitle->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
  titleFont.setBold(true);
  lbltitle->setFont(titleFont);
  lblKoumoku = new QLabel(this);
  lblKoumoku->setObjectName(QStringLiteral("lblKoumoku"));
  lblKikan = new QLabel(this);
  lblKikan->setObjectName(QStringLiteral("lblKikan"));

  spdSS = new ui::SheetGrid(kMinRows, ColCount, this);
  spdSS->setObjectName(QStringLiteral("spdSS"));
  spdSS->setColHidden(ColHeader, true);
  // Headers are indexed c - ColDay, so the seven texts cover ColDay (1) through ColCount (7); for
  // example, c = 7 takes "AIHOCODE+AIHONAME" for the hidden sub-account column.
  const char* headers[] = {"日    期", "编 号", "科 目/辅 助", "摘       要", "借      方", "贷    方",
                           "AIHOCODE+AIHONAME"};
  for (int c = ColDay; c <= ColCount; ++c) spdSS->setColHeader(c, QString::fromUtf8(headers[c - ColDay]));
  spdSS->setColType(ColDebit, AmountCell());
  spdSS->setColType(ColCredit, AmountCell());
  spdSS->setColHidden(ColSubAccount, true);
  // Widths are set only for ColDay through ColCredit; the hidden sub-account column keeps the
  // grid's default.
  const int widths[] = {90, 60, 200, 200, 120, 120};
  for (int c = ColDay; c <= ColCredit; ++c) spdSS->setColWidth(c, widths[c - ColDay]);
  spdSS->setRowSelect(true);
  spdSS->setMinimumSize(840, 420);
  // Every visible and hidden column is locked, so the list cannot be edited.
  for (int c = ColDay; c <= ColCount; ++c) spdSS->setColLocked(c, true);

  cmdSyusei = Button(this, "cmdSyusei", QStringLiteral("确定(E)"), QStringLiteral("修改数据。"));
  cmdBack = Button(this, "cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"));
  cmdQuestion = Button(this, "cmdQuestion", QStringLiteral("帮助"), QString());

  auto* head = new QHBoxLayout;
  head->addWidget(lbltitle);
  head->addStretch();
  head->addWidget(cmdQuestion);
  auto* chosen = new QHBoxLayout;
  chosen->addWidget(lblKoumoku);
  chosen->addSpacing(40);
  chosen->addWidget(new QLabel(QStringLiteral("日期范围 ："), this));
  chosen->addWidget(lblKikan);
  chosen->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdSyusei);
  buttons->addWidget(cmdBack);
  auto* top = new QVBoxLayout(this);
  top->addLayout(head);
  top->addLayout(chosen);
  top->addWidget(spdSS);
  top->addLayout(buttons);

  connect(cmdSyusei, &QPushButton::clicked, this, &InpSoukanjoMotchoH::cmdsyusei_Click);
  connect(cmdBack, &QPushButton::clicked, this, &InpSoukanjoMotchoH::cmdBack_Click);
  connect(cmdQuestion, &QPushButton::clicked, this, &InpSoukanjoMotchoH::cmdQuestion_Click);
  connect(spdSS->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            // The selection model's rows start at 0 and the grid's at 1, hence the + 1.
            if (current.isValid()) onRowChanged(current.row() + 1);
          });
}

bool InpSoukanjoMotchoH::loadScreen() {
  // kind_ is taken at load, and onRowChanged and the header label depend on it.
  kind_ = choices_.kind;
  lblKoumoku->setText(choices_.account);
  lblKikan->setText(choices_.firstMonth + QStringLiteral(" ～ ") + choices_.lastMonth);
  if (kind_ == LedgerKind::Sub) {
    lbltitle->setText(kSubTitle);
    setWindowTitle(kSubTitle);
    spdSS->setColHeader(ColAccount, QStringLiteral("科目/对方科目"));
  }

  QList<CorrectionLine> lines;
  // Lines are read for the year of today's date; a failed read is shown naming Form_Load, and the
  // screen refuses to load.
  if (!ui::ShowResult(ReadCorrectionLines(kind_, Clock::today().year(), lines, QStringLiteral("Form_Load"))))
    return false;
  {
    RedrawOff redraw(spdSS);
    // Setting 0 first drops the previous rows. At least kMinRows are kept: 5 lines give 18 rows,
    // 13 of them blank, while 30 lines give 30 rows.
    spdSS->setMaxRows(0);
    spdSS->setMaxRows(std::max<int>(kMinRows, static_cast<int>(lines.size())));
    for (int r = 1; r <= lines.size(); ++r) {
      const CorrectionLine& l = lines[r - 1];
      spdSS->setText(r, ColDay, l.day);
      spdSS->setText(r, ColVoucherNo, l.voucherNo);
      spdSS->setText(r, ColAccount, l.account);
      spdSS->setText(r, ColTekiyo, l.description);
      spdSS->setValue(r, ColDebit, l.debit);
      spdSS->setValue(r, ColCredit, l.credit);
      spdSS->setText(r, ColSubAccount, l.subAccount);
    }
    // The sub-ledger's label shows the first line's sub-account instead of the chosen account;
    // with no lines, it keeps the account text.
    if (kind_ == LedgerKind::Sub && !lines.isEmpty()) lblKoumoku->setText(lines.first().subAccount);
  }
  spdSS->setActiveCell(1, ColDay);
  return true;
}

void InpSoukanjoMotchoH::onRowChanged(int row) {
  // Runs only once the screen is loaded; a blank row empties the label.
  if (kind_ == LedgerKind::Sub && isLoaded()) lblKoumoku->setText(spdSS->text(row, ColSubAccount));
}

void InpSoukanjoMotchoH::cmdsyusei_Click() {
  const int row = spdSS->activeRow();
  // A missing active row (below 1) or a blank day, such as a padding row from the load, is refused
  // before anything is read.
  if (row < 1 || text::TrimBlanks(spdSS->text(row, ColDay)).isEmpty()) {
    ui::ShowMessage(QStringLiteral("被选择的行没有数据。"));
    return;
  }
  const QString day = spdSS->text(row, ColDay);
  const QString voucherNo = spdSS->text(row, ColVoucherNo);
  ui::BusyCursor busy;
  LineVoucher voucher;
  // The voucher is looked up by the current set, the row's day text and its voucher number; a
  // failed read is shown naming this procedure.
  if (const Result found =
          FindLineVoucher(Run().CurrentCID, day, voucherNo, voucher, QStringLiteral("cmdsyusei_Click"));
      !found) {
    // The busy cursor is restored before each message, so the box is shown with the normal cursor.
    busy.restore();
    ui::ShowResult(found);
    return;
  }
  if (!voucher.found) {
    // The voucher went away after the ledger was built (a restore, an
    // import or a year change): nothing to correct on this line.
    busy.restore();
    ui::ShowMessage(QStringLiteral("这个凭证不存在。"));
    return;
  }
  // Both codes are set to the one DENCODE before the open, so the day sheet's range holds just
  // this voucher.
  Run().MinDenCode = voucher.dencode;
  Run().MaxDenCode = voucher.dencode;
  // OpenerMode::Hide hides this list, and DaySheetReturn::Opener makes closing the day sheet show
  // it again.
  ui::Screen::open<InpSokkoSiwake>(this, ui::OpenerMode::Hide,
                                   shell::DaySheetChoices{false, shell::DaySheetReturn::Opener});
  busy.restore();
}

void InpSoukanjoMotchoH::cmdQuestion_Click() {
  ui::ShowMessage(QStringLiteral("在修改数据的时候\r\n选择想要修改的数据后单击“确定”。"));
}

}  // namespace quilbo::entry
