/*
 * Lays out the journal-book screen: two day lists fed from the set's vouchers, typing support for
 * them, and five buttons. Loading fills the lists with nothing chosen. Each later showing reads
 * them again and keeps any choice whose voucher is still listed. Preview, print and the edit
 * button all pass InputCheck first, which fills in defaults, checks order and existence, and asks
 * for journal lines, repeating each read while the file is held. Print then builds the book
 * through JournalBook and hands R_SIWAKE_NIKKI to the report printer. Edit puts the range into the
 * run state and opens the day sheet, hiding this screen.
 */
#include "books/screens/prtSiwakeNikki.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "entry/day_vouchers.h"
#include "books/screens/retried_print_step.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/report/print_access_report.h"
#include "platform/text/text_routines.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/messages.h"
#include "screen_links/screen_links.h"

namespace quilbo::books {

namespace {

const QString kName = QStringLiteral("prtSiwakeNikki");

// The lists are not editable, so typed characters reach DayTyping's filter instead of an edit
// line.
QComboBox* DropDownList(QWidget* parent, const char* name, const QString& tip) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(false);
  c->setMinimumWidth(150);
  c->setToolTip(tip);
  return c;
}

// A list with index -1 has empty text, so it counts as no choice, as does a text of blanks only.
bool NoChoice(const QComboBox* c) { return text::TrimBlanks(c->currentText()).isEmpty(); }

// A day typed into a closed list is looked for among its entries, the first
// entry that begins with what was typed so far being chosen. A typed text
// that no entry begins with (an impossible date such as 2026/02/30, or a day
// without a voucher) is not in the list: the user is told so and the choice
// made before the typing comes back, instead of a nearby entry being taken
// silently. The rest of such a date is not looked for.
class DayTyping : public QObject {
 public:
  // Parented to the list, the filter lives and dies with it.
  explicit DayTyping(QComboBox* list) : QObject(list), list_(list) { list->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != list_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Anything other than one plain digit or '/' (arrows, letters, Ctrl or Alt chords) is left to
    // the combo box's own handling.
    if (text.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
        !(text[0].isDigit() || text[0] == u'/'))
      return false;
    // A pause longer than the keyboard's own starts a new day.
    if (!typing_.isValid() || typing_.elapsed() > QApplication::keyboardInputInterval()) {
      typed_.clear();
      refused_ = false;
      // The choice at the start of each run is what a refused run returns to.
      before_ = list_->currentIndex();
    }
    typing_.restart();
    // Once refused, every further key of the same run is swallowed, and each swallowed key
    // restarts the timer.
    if (refused_) return true;
    typed_ += text;
    // The first entry that begins with the typed text wins. With "2026/01/05" and "2026/02/03",
    // "2026/0" picks index 0, and the next '2' makes "2026/02", which only index 1 begins with.
    // Among duplicate days the first is taken.
    for (int i = 0; i < list_->count(); ++i)
      if (list_->itemText(i).startsWith(typed_)) {
        list_->setCurrentIndex(i);
        return true;
      }
    refused_ = true;
    // A run that started with nothing chosen goes back to index -1.
    list_->setCurrentIndex(before_);
    ui::ShowMessage(QStringLiteral("输入的日期不在列表中。\n请重新选择一次。"));
    // Timing starts again once the box closes, so keys typed within the interval after closing
    // still belong to the refused run.
    typing_.restart();
    return true;
  }

 private:
  QComboBox* list_;
  // Invalid until the first key, which therefore always starts a run.
  QElapsedTimer typing_;
  QString typed_;
  int before_ = -1;
  bool refused_ = false;
};

}  // namespace

prtSiwakeNikki::prtSiwakeNikki() {
  setObjectName(kName);
  setTitle(QStringLiteral("日记账"));
  setScreenKeys(ui::ScreenKey::All);

  const QString hint = QStringLiteral("指定对象日期范围。");
  lblGuide = new QLabel(hint, this);
  cmbTaisyoHizuke1 = DropDownList(this, "cmbTaisyoHizuke1", hint);
  cmbTaisyoHizuke2 = DropDownList(this, "cmbTaisyoHizuke2", hint);
  // Each filter is owned by its list through the QObject parent set in DayTyping's constructor.
  new DayTyping(cmbTaisyoHizuke1);
  new DayTyping(cmbTaisyoHizuke2);
  auto* lists = new QHBoxLayout;
  lists->addWidget(new QLabel(QStringLiteral("处理日期"), this));
  lists->addWidget(cmbTaisyoHizuke1);
  lists->addWidget(new QLabel(QStringLiteral("~"), this));
  lists->addWidget(cmbTaisyoHizuke2);
  lists->addStretch();

  cmdHyouji = ui::MakeButton("cmdHyouji", QStringLiteral("打印预览(R)"), QStringLiteral("日记帐打印预览。"), QSize());
  cmdInsatu = ui::MakeButton("cmdInsatu", QStringLiteral("打印(P)"), QStringLiteral("打印日记账。"), QSize());
  cmdSyusei = ui::MakeButton("cmdSyusei", QStringLiteral("修改(E)"), QStringLiteral("修改日间结算数据。"), QSize());
  cmdBack = ui::MakeButton("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"), QSize());
  cmdQuestion = ui::MakeButton("cmdQuestion", QStringLiteral("帮助"), QString(), QSize());

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {cmdHyouji, cmdInsatu, cmdSyusei, cmdBack, cmdQuestion}) buttons->addWidget(b);

  auto* top = new QVBoxLayout(this);
  top->addWidget(lblGuide);
  top->addLayout(lists);
  top->addLayout(buttons);

  connect(cmdHyouji, &QPushButton::clicked, this, [this] { cmdHyouji_Click(); });
  connect(cmdInsatu, &QPushButton::clicked, this, [this] { cmdInsatu_Click(); });
  connect(cmdSyusei, &QPushButton::clicked, this, [this] { cmdSyusei_Click(); });
  connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
  connect(cmdQuestion, &QPushButton::clicked, this, [this] { cmdQuestion_Click(); });
  // The screen keeps a fixed size of at least 520 by 150.
  setFixedSize(sizeHint().expandedTo(QSize(520, 150)));
}

// On first load the lists are still empty, so fillLists has no choice to keep. Both indexes are
// then cleared explicitly.
bool prtSiwakeNikki::loadScreen() {
  if (!ui::ShowResult(fillLists(QStringLiteral("Form_Load")))) return false;
  cmbTaisyoHizuke1->setCurrentIndex(-1);
  cmbTaisyoHizuke2->setCurrentIndex(-1);
  // Makes the showEvent that follows this load skip a second read of the same vouchers.
  freshlyLoaded_ = true;
  return true;
}

void prtSiwakeNikki::showEvent(QShowEvent* event) {
  ui::Screen::showEvent(event);
  if (freshlyLoaded_) {
    freshlyLoaded_ = false;
    return;
  }
  // A screen that was never loaded has nothing to refresh.
  if (!isLoaded()) return;
  // Shown again after waiting hidden: the set, its name and its vouchers may
  // have changed meanwhile.
  refreshCaption();
  refillLists(QStringLiteral("Form_Activate"));
}

// The choices are captured before the lists are cleared, because clear() drops them. A failed read
// returns before any list is touched.
Result prtSiwakeNikki::fillLists(const QString& procedure) {
  struct Choice {
    QString day;
    QVariant number;
  };
  auto chosen = [](const QComboBox* c) { return Choice{c->currentText(), c->currentData()}; };
  const Choice first = chosen(cmbTaisyoHizuke1), last = chosen(cmbTaisyoHizuke2);
  std::vector<JournalVoucher> vouchers;
  if (Result read = ReadJournalVouchers(Run().CurrentCID, vouchers, procedure); !read) return read;
  for (QComboBox* c : {cmbTaisyoHizuke1, cmbTaisyoHizuke2}) {
    c->clear();
    // Both lists get the same entries in the same order, so an index means the same voucher in
    // either list.
    for (const JournalVoucher& v : vouchers) c->addItem(v.day, v.number);
  }
  auto rechoose = [](QComboBox* c, const Choice& was) {
    int index = -1;
    // Day and number must both match, because several vouchers can share a day. The first such
    // entry is taken, and a list that had nothing chosen stays at -1.
    if (!was.day.isEmpty())
      for (int i = 0; i < c->count() && index < 0; ++i)
        if (c->itemText(i) == was.day && c->itemData(i) == was.number) index = i;
    c->setCurrentIndex(index);
  };
  rechoose(cmbTaisyoHizuke1, first);
  rechoose(cmbTaisyoHizuke2, last);
  return Result();
}

// On failure both lists are emptied, so the screen never offers vouchers from before it was
// hidden.
void prtSiwakeNikki::refillLists(const QString& procedure) {
  const Result filled = fillLists(procedure);
  if (filled) return;
  cmbTaisyoHizuke1->clear();
  cmbTaisyoHizuke2->clear();
  ui::ShowResult(filled);
}

// With nothing chosen, currentData() is invalid and toInt() gives 0. InputCheck fills both choices
// before this is relied on.
JournalRange prtSiwakeNikki::chosenRange() const {
  return {entry::VoucherCodeText(cmbTaisyoHizuke1->currentData().toInt()),
          entry::VoucherCodeText(cmbTaisyoHizuke2->currentData().toInt()),
          cmbTaisyoHizuke1->currentText(), cmbTaisyoHizuke2->currentText()};
}

bool prtSiwakeNikki::InputCheck(const QString& cancelMeaning) {
  const QString procedure = QStringLiteral("InputCheck");
  // Both lists hold the same entries, so checking one of them covers both.
  if (cmbTaisyoHizuke1->count() == 0) {
    ui::ShowMessage(QStringLiteral("凭证类别不存在。"));
    return false;
  }
  if (NoChoice(cmbTaisyoHizuke1)) cmbTaisyoHizuke1->setCurrentIndex(0);
  if (NoChoice(cmbTaisyoHizuke2)) cmbTaisyoHizuke2->setCurrentIndex(cmbTaisyoHizuke2->count() - 1);
  const JournalRange r = chosenRange();
  // Days and voucher codes are compared as text. A first day of 2026/03/10 with a last of
  // 2026/03/02 is refused.
  if (r.firstDate > r.lastDate || r.fromNumber > r.toNumber) {
    ui::ShowMessage(QStringLiteral("凭证编号或者凭证日期指定错误。\n请重新选择一次。"));
    return false;
  }
  // The lists were read when the screen was shown; a voucher removed since
  // then cannot bound a range.
  bool fromExists = false, toExists = false;
  if (!ui::ShowResult(RetriedPrintStep(cancelMeaning, [&] {
        return JournalBook::voucherExists(Run().CurrentCID, r.fromNumber, r.firstDate, fromExists, procedure);
      })))
    return false;
  // The last voucher is only looked up when the first exists. Otherwise toExists stays false and
  // the single message below covers both cases.
  if (fromExists && !ui::ShowResult(RetriedPrintStep(cancelMeaning, [&] {
        return JournalBook::voucherExists(Run().CurrentCID, r.toNumber, r.lastDate, toExists, procedure);
      })))
    return false;
  if (!fromExists || !toExists) {
    ui::ShowMessage(QStringLiteral("这个凭证不存在。\n请重新选择一次。"));
    // Refilling drops removed vouchers while keeping choices that are still listed.
    refillLists(procedure);
    return false;
  }
  bool hasLines = false;
  if (!ui::ShowResult(RetriedPrintStep(cancelMeaning,
                                       [&] { return JournalBook(Run().CurrentCID, r).hasLines(hasLines, procedure); })))
    return false;
  if (!hasLines) {
    ui::ShowMessage(QStringLiteral("没有符合条件的数据。"));
    return false;
  }
  return true;
}

void prtSiwakeNikki::PrintShiwakeDen(int mode) {
  if (!InputCheck(PrintCancelMeaning(mode))) return;
  ui::BusyCursor busy;
  // chosenRange() is read again here. The lists have not changed since InputCheck.
  if (!ui::ShowResult(RetriedPrintStep(PrintCancelMeaning(mode),
                                       [&] { return JournalBook(Run().CurrentCID, chosenRange()).build(); })))
    return;
  report::PrintAccessReport(Run().AppFolder + QStringLiteral("Ruzuzi.mdb"), QStringLiteral("R_SIWAKE_NIKKI"), mode);
}

void prtSiwakeNikki::cmdSyusei_Click() {
  if (!InputCheck(QStringLiteral("不打开日间结算"))) return;
  const JournalRange r = chosenRange();
  // The day sheet opens on the last voucher's key; without it the day sheet
  // could not load and the user would land in the menu.
  entry::VoucherLookup last;
  // Found must be exactly 1; zero or several matches of the last voucher's code are refused.
  if (!ui::ShowResult(entry::ReadDayVoucher(Run().CurrentCID, entry::VoucherColumn::DENCODE, r.toNumber, last,
                                            QStringLiteral("cmdSyusei_Click"))))
    return;
  if (last.found != 1) {
    ui::ShowMessage(QStringLiteral("这个凭证不存在。\n请重新选择一次。"));
    return;
  }
  shell::RequireScreenLinked(shell::screens::InpSokkoSiwake);
  ui::BusyCursor busy;
  // The run state carries the range to the day sheet, so both bounds must be stored before
  // OpenScreen.
  Run().MinDenCode = r.fromNumber;
  Run().MaxDenCode = r.toNumber;
  shell::OpenScreen(shell::screens::InpSokkoSiwake, this, ui::OpenerMode::Hide,
                    shell::DaySheetChoices{false, shell::DaySheetReturn::LedgerMenu});
}

void prtSiwakeNikki::cmdQuestion_Click() {
  ui::ShowMessage(QStringLiteral("把录入的交易内容作为日记账打印出来。\n用A4纸打印。\n"
                                 "在下拉框中选择日期，单击“打印预览”就会显示日记账一览表。"),
                  ui::Icon::Information);
}

}  // namespace quilbo::books
