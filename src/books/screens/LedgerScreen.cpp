/*
 * Provides the shared body of the ledger screens. loadScreen fills two month lists and two account
 * lists and leaves all four unselected. LedgerRangeCheck fills in defaults and refuses reversed
 * ranges, and chosenRange reads the lists' item data for the builds. PrintSokanjo builds the
 * general ledger through RetriedPrintStep. The account view limits the range to one account,
 * builds it, and then calls the correction-list opener that SetCorrectionListOpener stored in a
 * function-local static.
 */
#include "books/screens/LedgerScreen.h"

#include "books/fiscal_months.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "books/screens/retried_print_step.h"
#include "platform/core/run_state.h"
#include "platform/text/dates.h"
#include "platform/text/text_routines.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::books {

namespace {
// The static is empty until SetCorrectionListOpener assigns it, and IsCorrectionListLinked tests
// exactly that emptiness.
CorrectionListOpener& Opener() {
  static CorrectionListOpener opener;
  return opener;
}

QComboBox* DropDownList(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(false);
  c->setMinimumWidth(170);
  return c;
}

// A list with no current item (index -1) has empty text, so it counts as no choice, as does an
// entry whose text trims to nothing.
bool NoChoice(const QComboBox* c) { return text::TrimBlanks(c->currentText()).isEmpty(); }
}  // namespace

void SetCorrectionListOpener(CorrectionListOpener opener) { Opener() = std::move(opener); }

bool IsCorrectionListLinked() { return static_cast<bool>(Opener()); }

// name_ is declared before design_, so it copies design.name before design is moved into design_;
// swapping the two fields would copy from a moved-from string.
LedgerScreen::LedgerScreen(Design design, ledger::SubAccountTotals subAccounts)
    : name_(design.name), design_(std::move(design)), subAccounts_(subAccounts) {
  setObjectName(name_);
  setTitle(design_.title);
  setScreenKeys(ui::ScreenKey::All);

  lblGuide = new QLabel(design_.guide, this);

  auto* lists = new QGridLayout;
  cmbTaisyoNenTuki1 = DropDownList(this, "cmbTaisyoNenTuki1");
  cmbTaisyoNenTuki2 = DropDownList(this, "cmbTaisyoNenTuki2");
  cmbTaisyoKamoku1 = DropDownList(this, "cmbTaisyoKamoku1");
  cmbTaisyoKamoku2 = DropDownList(this, "cmbTaisyoKamoku2");
  lists->addWidget(new QLabel(QStringLiteral("对象年月"), this), 0, 0);
  lists->addWidget(cmbTaisyoNenTuki1, 0, 1);
  lists->addWidget(new QLabel(QStringLiteral("~"), this), 0, 2);
  lists->addWidget(cmbTaisyoNenTuki2, 0, 3);
  lists->addWidget(new QLabel(QStringLiteral("对象科目"), this), 1, 0);
  lists->addWidget(cmbTaisyoKamoku1, 1, 1);
  lists->addWidget(new QLabel(QStringLiteral("~"), this), 1, 2);
  lists->addWidget(cmbTaisyoKamoku2, 1, 3);

  auto button = [this](const char* name, const QString& caption, const QString& tip) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
  };
  cmdHyouji = button("cmdHyouji", QStringLiteral("打印预览(R)"), design_.previewTip);
  cmdInsatu = button("cmdInsatu", QStringLiteral("打印(P)"), design_.printTip);
  cmdDataHyoji = button("cmdDataHyoji", design_.viewCaption, design_.viewTip);
  cmdDataHyoji->setEnabled(false);
  cmdBack = button("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"));
  cmdQuestion = new QToolButton(this);
  cmdQuestion->setObjectName(QStringLiteral("cmdQuestion"));
  cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  Command1 = new QToolButton(this);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));

  auto* note = new QGroupBox(QStringLiteral("注意事项"), this);
  auto* noteLayout = new QHBoxLayout(note);
  noteLayout->addWidget(Command1);
  noteLayout->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdHyouji);
  buttons->addWidget(cmdInsatu);
  buttons->addWidget(cmdDataHyoji);
  buttons->addWidget(cmdBack);
  buttons->addWidget(cmdQuestion);

  auto* top = new QVBoxLayout(this);
  top->addWidget(lblGuide);
  top->addLayout(lists);
  top->addWidget(note);
  top->addLayout(buttons);

  connect(cmdHyouji, &QPushButton::clicked, this, [this] { cmdHyouji_Click(); });
  connect(cmdInsatu, &QPushButton::clicked, this, [this] { cmdInsatu_Click(); });
  connect(cmdDataHyoji, &QPushButton::clicked, this, [this] { cmdDataHyoji_Click(); });
  connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
  connect(cmdQuestion, &QToolButton::clicked, this, [this] { cmdQuestion_Click(); });
  connect(Command1, &QToolButton::clicked, this, [this] { Command1_Click(); });
  // The size is fixed once every layout is in place, at no less than 560 by 240.
  setFixedSize(sizeHint().expandedTo(QSize(560, 240)));
}

bool LedgerScreen::loadScreen() {
  // Set before the lists are read, so it is already true when a read below fails and the load
  // returns false.
  LedgerLoaded = true;
  QList<FiscalMonth> months;
  if (!ui::ShowResult(FiscalMonthsOfSet(Run().CurrentCID, months, QStringLiteral("Form_Load")))) return false;
  cmbTaisyoNenTuki1->clear();
  cmbTaisyoNenTuki2->clear();
  // Each month goes into both lists, with the label shown and the 'yyyy/mm' key as item data;
  // chosenRange reads the data, not the label.
  for (const FiscalMonth& m : months) {
    cmbTaisyoNenTuki1->addItem(m.label, m.key);
    cmbTaisyoNenTuki2->addItem(m.label, m.key);
  }
  QList<LedgerAccount> accounts;
  if (!ui::ShowResult(ReadLedgerAccounts(accounts, QStringLiteral("Form_Load")))) return false;
  cmbTaisyoKamoku1->clear();
  cmbTaisyoKamoku2->clear();
  for (const LedgerAccount& a : accounts) {
    cmbTaisyoKamoku1->addItem(a.item, a.code);
    cmbTaisyoKamoku2->addItem(a.item, a.code);
  }
  // Clearing the selection lets LedgerRangeCheck see no choice and apply its defaults, such as the
  // last month of twelve (index 11) for the second list.
  for (QComboBox* list : {cmbTaisyoNenTuki1, cmbTaisyoNenTuki2, cmbTaisyoKamoku1, cmbTaisyoKamoku2})
    list->setCurrentIndex(-1);
  return true;
}

bool LedgerScreen::screenKey(QKeyEvent* event) {
  // The keypad modifier is dropped so that a key counts the same with or without it.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // The account view answers its key even while its button is disabled.
  if (event->key() == Qt::Key_D && mods == Qt::NoModifier) {
    cmdDataHyoji_Click();
    return true;
  }
  return false;
}

bool LedgerScreen::LedgerRangeCheck() {
  for (const QComboBox* list : {cmbTaisyoNenTuki1, cmbTaisyoNenTuki2, cmbTaisyoKamoku1, cmbTaisyoKamoku2})
    if (list->count() == 0) return false;
  if (NoChoice(cmbTaisyoNenTuki1)) cmbTaisyoNenTuki1->setCurrentIndex(0);
  if (NoChoice(cmbTaisyoNenTuki2)) cmbTaisyoNenTuki2->setCurrentIndex(cmbTaisyoNenTuki2->count() - 1);
  if (NoChoice(cmbTaisyoKamoku1)) cmbTaisyoKamoku1->setCurrentIndex(0);
  if (NoChoice(cmbTaisyoKamoku2)) cmbTaisyoKamoku2->setCurrentIndex(cmbTaisyoKamoku2->count() - 1);
  // In the account view the second account follows the first, so the range holds exactly one
  // account.
  if (SingleAccountMode) cmbTaisyoKamoku2->setCurrentIndex(cmbTaisyoKamoku1->currentIndex());

  const LedgerRange r = chosenRange();
  // Month keys compare as strings; zero-padded 'yyyy/mm' keys order like the calendar, so
  // "2023/12" comes before "2024/01".
  if (r.startYM > r.endYM) {
    ui::ShowMessage(QStringLiteral("指定的对象年月出现错误。\n请重新选择一次。"));
    return false;
  }
  if (CodeLess(r.lastCode, r.firstCode)) {
    ui::ShowMessage(design_.accountOrderError);
    return false;
  }
  return true;
}

LedgerRange LedgerScreen::chosenRange() const {
  LedgerRange r;
  // fromYM is always the list's first month, whatever the user picked, while startYM is the chosen
  // first month; the builds receive both.
  r.fromYM = cmbTaisyoNenTuki1->itemData(0).toString();
  r.startYM = cmbTaisyoNenTuki1->currentData().toString();
  r.endYM = cmbTaisyoNenTuki2->currentData().toString();
  r.firstCode = cmbTaisyoKamoku1->currentData().toString();
  r.lastCode = cmbTaisyoKamoku2->currentData().toString();
  return r;
}

bool LedgerScreen::PrintSokanjo(const QString& cancelMeaning) {
  LedgerBuild built = LedgerBuild::Failed;
  // The shown result does not decide the return value; only built does, and it stays Failed unless
  // the build sets it.
  ui::ShowResult(RetriedPrintStep(cancelMeaning, [&] {
    return LedgerBook(Run().CurrentCID, chosenRange()).buildGeneralLedger(built, subAccounts_);
  }));
  return built == LedgerBuild::Built;
}

void LedgerScreen::cmdDataHyoji_Click() {
  // This is checked before the range check, so a missing opener stops the view before any list
  // changes or build.
  if (!IsCorrectionListLinked()) throw std::logic_error("画面“InpSoukanjoMotchoH”没有连接。");
  SingleAccountMode = true;
  if (!LedgerRangeCheck()) return;
  ui::BusyCursor busy;
  if (!PrintSokanjo(QStringLiteral("不显示账目"))) return;
  // The cursor is restored before the opener runs, because the correction list shows itself
  // without being modal.
  busy.restore();
  // The opener gets the lists' visible texts, and subLedger is true only for a screen created with
  // Complete sub-account totals.
  Opener()(this, {cmbTaisyoKamoku1->currentText(), cmbTaisyoNenTuki1->currentText(), cmbTaisyoNenTuki2->currentText(),
                  subAccounts_ == ledger::SubAccountTotals::Complete});
}

void LedgerScreen::cmdQuestion_Click() { ui::ShowMessage(design_.questionText, ui::Icon::Information); }

void LedgerScreen::Command1_Click() { ui::ShowMessage(design_.command1Text, ui::Icon::Exclamation); }

}  // namespace quilbo::books
