/*
 * Edits the opening balances of the current set. loadScreen reads the opening start, puts one
 * account per grid row (growing the grid past kMinRows when needed), shows the totals read back
 * from the store, and reads whether the set keeps a rate. Each change to a balance cell is saved
 * at once through spdSS_Change, which then re-reads the totals. cmdClear_Click zeroes every
 * balance after a confirmation. queryUnload runs unload_form, which blocks leaving until the two
 * sides agree and any needed rate is entered, and then calls StoreOnLeaving with edited_, kisyu_
 * and the rate.
 */
#include "master/screens/InpKisyuZandaka.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "master/opening_balances.h"
#include "platform/core/run_state.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::master {

namespace {

// A display-only total: read-only, never focused, with the wider totalLimit range because it adds
// many amounts together.
ui::NumberBox* TotalBox(const char* name) {
  auto* b = new ui::NumberBox;
  b->setObjectName(QString::fromLatin1(name));
  b->setDecimals(2);
  b->setThousandsSeparators(true);
  b->setRange(-Money::totalLimit(2), Money::totalLimit(2));
  b->setReadOnly(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setAlignment(Qt::AlignRight);
  return b;
}

QPushButton* Button(const char* name, const QString& caption, const QString& tip) {
  return ui::MakeButton(name, caption, tip, {130, 34});
}

}  // namespace

InpKisyuZandaka::InpKisyuZandaka() {
  setObjectName(QStringLiteral("InpKisyuZandaka"));

  auto* heading = ui::MakeHeading(QStringLiteral("期 初 余 额"), "lblTitle");

  // The grid starts with kMinRows rows; loadScreen adds rows one at a time when there are more
  // accounts than that.
  spdSS = new ui::SheetGrid(kMinRows, ColCount);
  spdSS->setObjectName(QStringLiteral("spdSS"));
  spdSS->setColHeader(ColCode, QStringLiteral("编号"));
  spdSS->setColHeader(ColName, QStringLiteral("会计科目"));
  spdSS->setColHeader(ColSide, QString());
  spdSS->setColHeader(ColAmount, QStringLiteral("期初余额"));
  spdSS->setColHeader(ColKocode, QStringLiteral("KOCODE"));
  spdSS->setColHeader(ColTaikbn, QStringLiteral("TAIKBN"));
  spdSS->setColType(ColAmount, ui::CellType::number(2, -Money::amountLimit(2), Money::amountLimit(2)));
  spdSS->setColHidden(ColKocode, true);
  spdSS->setColHidden(ColTaikbn, true);
  // Only the balance of a listed account is typed.
  for (int c = 1; c <= ColCount; ++c) spdSS->setColLocked(c, true);
  spdSS->setColWidth(ColCode, 70);
  spdSS->setColWidth(ColName, 220);
  spdSS->setColWidth(ColSide, 40);
  spdSS->setColWidth(ColAmount, 180);
  spdSS->setMinimumWidth(560);

  txtKarikei = TotalBox("txtKarikei");
  txtKasikei = TotalBox("txtKasikei");
  txtTaisyakuSai = TotalBox("txtTaisyakuSai");
  numRate = ui::MakeRateBox();
  numRate->setAlignment(Qt::AlignRight);
  auto* rateLabel = new QLabel(QStringLiteral("期首日汇率"));
  rateLabel->setObjectName(QStringLiteral("lblRate"));

  auto* totals = new QFormLayout;
  totals->addRow(QStringLiteral("借方金额"), txtKarikei);
  totals->addRow(QStringLiteral("贷方金额"), txtKasikei);
  totals->addRow(QStringLiteral("贷借差异"), txtTaisyakuSai);
  totals->addRow(rateLabel, numRate);

  lblReadMe = new QLabel;
  lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
  lblReadMe->setWordWrap(true);
  lblReadMe->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  cmdClear = Button("cmdClear", QStringLiteral("余额置0(L)"), QStringLiteral("将期初余额的值录入数据库。"));
  cmdBack = Button("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"));

  auto* side = new QVBoxLayout;
  side->addLayout(totals);
  side->addWidget(lblReadMe, 1);

  auto* middle = new QHBoxLayout;
  middle->addWidget(spdSS, 1);
  middle->addLayout(side);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdClear);
  buttons->addStretch();
  buttons->addWidget(cmdBack);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
  resize(900, 600);

  // The rate and its label stay hidden until loadScreen learns that the set keeps rates.
  numRate->hide();
  rateLabel->hide();

  setTitle(QStringLiteral("期初余额"));
  setScreenKeys(ui::ScreenKey::All);

  connect(spdSS, &ui::SheetGrid::changed, this, &InpKisyuZandaka::spdSS_Change);
  connect(cmdClear, &QPushButton::clicked, this, &InpKisyuZandaka::cmdClear_Click);
  connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);
}

bool InpKisyuZandaka::loadScreen() {
  edited_ = false;
  const QString procedure = QStringLiteral("Form_Load");
  if (!ui::ShowResult(ReadOpeningStart(kisyu_, procedure))) return false;

  std::vector<OpeningAccount> accounts;
  if (!ui::ShowResult(ReadOpeningAccounts(accounts, procedure))) return false;
  // Redrawing is paused while the rows are filled and turned back on afterwards.
  spdSS->setRedraw(false);
  int row = 0;
  for (const OpeningAccount& a : accounts) {
    ++row;
    // The grid grows only when needed: with 25 accounts it ends at 25 rows, and with 12 accounts
    // rows 13 to 20 stay empty, with no kocode and a locked amount cell.
    if (row > spdSS->maxRows()) spdSS->setMaxRows(row);
    spdSS->setText(row, ColCode, a.kmcode);
    spdSS->setText(row, ColName, a.kanname);
    // Side "0" is shown as debit; any other value is shown as credit, in blue.
    const bool debit = a.taikbn == u"0";
    spdSS->setText(row, ColSide, debit ? QStringLiteral("借") : QStringLiteral("贷"));
    if (!debit) spdSS->setCellForeground(row, ColSide, Qt::blue);
    spdSS->setValue(row, ColAmount, a.kisyuzan);
    // Unlocking only filled rows means a balance can be typed only for a listed account.
    spdSS->setLocked(row, ColAmount, false);
    spdSS->setText(row, ColKocode, a.kocode);
    spdSS->setText(row, ColTaikbn, a.taikbn);
  }
  spdSS->setRedraw(true);

  // The totals come from the store (total_Kisyuzan with sides "0" and "1") rather than being added
  // up from the grid.
  if (!showTotals()) return false;

  Money rate;
  if (!ui::ShowResult(ReadOpeningRate(Run().CurrentCID, rateShown_, rate, procedure))) return false;
  numRate->setVisible(rateShown_);
  // The label is found by its object name because the constructor keeps no member for it.
  if (auto* l = findChild<QLabel*>(QStringLiteral("lblRate"))) l->setVisible(rateShown_);
  numRate->setValue(rate);

  lblReadMe->setText(QStringLiteral("借贷差异如果不是“0”的话，那么余额录入就是错误的。\r\n"
                                    "请进行修改，使之为“0”。\r\n\r\n"
                                    "辅助科目如果被登录，期初余额就不能被设定。这时要先设置辅助科目，使之无效。"));
  return true;
}

// The difference is debit minus credit: 5,000.00 against 4,200.00 shows 800.00, which unload_form
// refuses to leave with.
bool InpKisyuZandaka::showTotals() {
  Money debit, credit;
  if (!ui::ShowResult(total_Kisyuzan(QStringLiteral("0"), debit))) return false;
  if (!ui::ShowResult(total_Kisyuzan(QStringLiteral("1"), credit))) return false;
  txtKarikei->setValue(debit);
  txtKasikei->setValue(credit);
  txtTaisyakuSai->setValue(debit - credit);
  return true;
}

void InpKisyuZandaka::spdSS_Change(int row, int) {
  // Set before the save: a visit whose save failed still counts as edited.
  edited_ = true;
  ui::BusyCursor busy;
  const QString kocode = spdSS->text(row, ColKocode).trimmed();
  // Empty padding rows have no kocode and nothing is saved for them, but edited_ has already been
  // set.
  if (kocode.isEmpty()) return;
  // An emptied balance is a balance of 0.
  const Money amount = spdSS->value(row, ColAmount).value_or(Money());
  // An emptied cell is written back as 0 so that the grid shows the value that is saved.
  if (!spdSS->value(row, ColAmount)) spdSS->setValue(row, ColAmount, amount);
  // After a failed save its box is shown and the totals keep their old values.
  if (!ui::ShowResult(SaveOpeningBalance(Run().CurrentCID, kocode, amount))) return;
  showTotals();
}

void InpKisyuZandaka::cmdClear_Click() {
  std::optional<ui::BusyCursor> busy;
  // The callback returns false unless OK is chosen (Cancel is the default), and it starts the busy
  // cursor only after confirmation.
  const Result r = ClearOpeningBalances(Run().CurrentCID, [&busy] {
    if (ui::ShowMessage(QStringLiteral("置期初余额的值为0。"), ui::Icon::Exclamation, ui::Buttons::OkCancel,
                        ui::Answer::Cancel) != ui::Answer::Ok)
      return false;
    busy.emplace();
    return true;
  });
  // The busy cursor is released before any result box is shown.
  busy.reset();
  if (!ui::ShowResult(r)) return;
  spdSS->setRedraw(false);
  // On success the grid, the totals and the rate are zeroed locally without reading them back;
  // only rows that hold an account are touched.
  for (int row = 1; row <= spdSS->maxRows(); ++row)
    if (!spdSS->text(row, ColKocode).trimmed().isEmpty()) spdSS->setValue(row, ColAmount, Money());
  spdSS->setRedraw(true);
  edited_ = true;
  txtKarikei->setValue(Money());
  txtKasikei->setValue(Money());
  txtTaisyakuSai->setValue(Money());
  numRate->setValue(Money());
}

bool InpKisyuZandaka::unload_form() {
  // Leaving is blocked while the displayed difference is not zero.
  if (!txtTaisyakuSai->value().isZero()) {
    ui::ShowMessage(QStringLiteral("借贷差异不为\"0\"时不能返回上一页。请订正借贷科目使之为\"0\"。"));
    return false;
  }
  // A missing rate blocks leaving only when the set keeps rates and at least one grid balance is
  // non-zero; the loop stops at the first one it finds.
  if (rateShown_ && numRate->value().isZero()) {
    bool anyBalance = false;
    for (int row = 1; row <= spdSS->maxRows() && !anyBalance; ++row)
      anyBalance = !spdSS->value(row, ColAmount).value_or(Money()).isZero();
    if (anyBalance) {
      ui::ShowMessage(QStringLiteral("汇率未输入。"));
      numRate->setFocus(Qt::OtherFocusReason);
      return false;
    }
  }
  Result r;
  {
    ui::BusyCursor busy;
    r = StoreOnLeaving(Run().CurrentCID, edited_, kisyu_, numRate->value());
  }
  return ui::ShowResult(r);
}

bool InpKisyuZandaka::queryUnload() { return unload_form(); }

}  // namespace quilbo::master
