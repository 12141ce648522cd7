/*
 * Builds and runs the books-record screen, which either registers a new set (new mode) or edits
 * the current set's record (edit mode). buildControls lays the controls out once, connectHandlers
 * wires them, and record() and fill() move their values to and from a CompanyRecord. A filling_
 * flag marks changes made by the code, so edited() enables the save and cancel buttons only for
 * changes the user makes; every fill path either saves and restores the flag or sets and clears
 * it. Loading, checking, saving and deleting call the ledger routines and show their Results, and
 * restoreOpener returns to the set-up menu or to the main menu.
 */
#include "shell/screens/InpKaisyaJoho.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ledger/books_record.h"
#include "platform/core/run_state.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/grid_routines.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/input_method.h"
#include "screen_platform/ui/messages.h"
#include "shell/screens/MainMenu.h"
#include "shell/screens/SyokiSetMenu.h"

namespace quilbo::shell {

namespace {

const QString kTitle = QStringLiteral("账套选项");

// The text must parse as Money, because the optional is dereferenced directly; it is used only for
// the capital box's two fixed bounds.
Money MoneyOf(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

ui::ByteLimitedEdit* TextBox(const char* name, int maxBytes, ui::CharFilter filter = ui::CharFilter::Any) {
  auto* e = new ui::ByteLimitedEdit(maxBytes, filter);
  // The object name matters beyond lookup: the caption lambda builds each caption's name as "lbl_"
  // plus this name.
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

ui::DateBox* DateBox(const char* name) {
  auto* d = new ui::DateBox;
  d->setObjectName(QString::fromLatin1(name));
  d->setMaximumWidth(120);
  return d;
}

QRadioButton* Option(const char* name, const QString& caption) {
  auto* o = new QRadioButton(caption);
  o->setObjectName(QString::fromLatin1(name));
  return o;
}

QPushButton* Button(const char* name, const QString& caption, const QString& tip = QString()) {
  return ui::MakeButton(name, caption, tip, {100, 0});
}

}  // namespace

// editMode_ is fixed at construction. Edit works on the current set's record; any other mode
// registers a new set.
InpKaisyaJoho::InpKaisyaJoho(BooksRecordMode mode) : editMode_(mode == BooksRecordMode::Edit) {
  setObjectName(QStringLiteral("InpKaisyaJoho"));
  buildControls();
  connectHandlers();
  setWindowTitle(kTitle);
  // Enter and Esc move between the boxes and options; a button takes Enter
  // as its press.
  setScreenKeys(ui::ScreenKey::EnterAsTab | ui::ScreenKey::EscAsBackTab);

  // A fresh screen: an individual, a normal period, no rate, period number 1.
  filling_ = true;
  // While filling_ is true, the toggled handlers that these defaults set off call edited() without
  // enabling the save and cancel buttons.
  optTujo->setChecked(true);
  optRateNo->setChecked(true);
  // Besides checking the individual option, this sets the individual's captions and hides the
  // registration date, capital and period-number boxes.
  setKind(false);
  txtRuzuziNendo->setText(QStringLiteral("1"));
  filling_ = false;
}

void InpKaisyaJoho::buildControls() {
  auto* heading = ui::MakeHeading(QStringLiteral("账 套 选 项"), "lblHeading");
  auto* notice = new QLabel(QStringLiteral("◎还没有开始日间结算之前，请先填写好本画面内容。"));
  notice->setObjectName(QStringLiteral("lblNotice"));

  txtKaisyaName = TextBox("txtKaisyaName", 20);
  txtKaisyaFurigana = TextBox("txtKaisyaFurigana", 60);
  txtYubin = TextBox("txtYubin", 6, ui::CharFilter::Digits);
  txtTodohuken = TextBox("txtTodohuken", 40);
  txtJyusho1 = TextBox("txtJyusho1", 60);
  txtJyusho2 = TextBox("txtJyusho2", 60);
  txtTel = TextBox("txtTel", 15, ui::CharFilter::DigitsAndSymbols);
  txtFax = TextBox("txtFax", 15, ui::CharFilter::DigitsAndSymbols);
  txtDaihyoName = TextBox("txtDaihyoName", 40);
  txtDaihyoYakusyoku = TextBox("txtDaihyoYakusyoku", 40);
  txtRuzuziNendo = TextBox("txtRuzuziNendo", 2, ui::CharFilter::Digits);
  txtRuzuziNendo->setMaximumWidth(40);

  txtShihonkin = new ui::NumberBox;
  txtShihonkin->setObjectName(QStringLiteral("txtShihonkin"));
  txtShihonkin->setDecimals(2);
  txtShihonkin->setThousandsSeparators(true);
  // The capital has two decimals and stays within ±99999999.99.
  txtShihonkin->setRange(MoneyOf("-99999999.99"), MoneyOf("99999999.99"));
  txtShihonkin->setMaximumWidth(160);

  txtSeturituNen = DateBox("txtSeturituNen");
  txtKisyubi = DateBox("txtKisyubi");
  txtKimatubi = DateBox("txtKimatubi");
  // When a box still holds a refused date at save time, kaisha_input_check shows that box's
  // refusal text and puts the focus on it.
  txtSeturituNen->setRefusalMessage(QStringLiteral("请正确输入注册日期。"));
  txtKisyubi->setRefusalMessage(QStringLiteral("请正确输入起始日期。"));
  txtKimatubi->setRefusalMessage(QStringLiteral("请正确输入结束日期。"));

  numRate = ui::MakeRateBox();
  numRate->setMaximumWidth(120);

  optHojin = Option("optHojin", QStringLiteral("法人"));
  optKojin = Option("optKojin", QStringLiteral("个人"));
  optTujo = Option("optTujo", QStringLiteral("通常"));
  optKichu = Option("optKichu", QStringLiteral("期中"));
  optRateYes = Option("optRateYes", QStringLiteral("是"));
  optRateNo = Option("optRateNo", QStringLiteral("否"));
  // Each pair gets its own exclusive QButtonGroup owned by the screen. Within a pair, one option
  // turns the other off; the three pairs do not affect one another.
  for (auto pair : {std::pair{optHojin, optKojin}, std::pair{optTujo, optKichu}, std::pair{optRateYes, optRateNo}}) {
    auto* group = new QButtonGroup(this);
    group->addButton(pair.first);
    group->addButton(pair.second);
  }

  cmdTouroku = Button("cmdTouroku", QStringLiteral("确 定"), QStringLiteral("登录公司信息。"));
  cmdCancel = Button("cmdCancel", QStringLiteral("取 消"), QStringLiteral("取消登录的公司信息。"));
  cmdDelete = Button("cmdDelete", QStringLiteral("删 除"), QStringLiteral("删除登录的公司信息。"));
  cmdBack = Button("cmdBack", QStringLiteral("返回上一页"), QStringLiteral("返回上一个界面。"));
  cmdQuestion1 = Button("cmdQuestion1", QStringLiteral("帮助"));
  cmdQuestion1->setMinimumWidth(60);

  // Each caption is stored in captions_ under its box: setKind uses the map to rename and hide
  // captions, and captionOf reads it. setBuddy ties the caption to its box.
  auto caption = [this](QWidget* box, const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(QStringLiteral("lbl_") + box->objectName());
    l->setBuddy(box);
    captions_.insert(box, l);
    return l;
  };

  // Names and address.
  fraName = new QGroupBox;
  fraName->setObjectName(QStringLiteral("fraName"));
  auto* nameGrid = new QGridLayout(fraName);
  int row = 0;
  for (auto [box, text] : {std::pair<QWidget*, QString>{txtKaisyaName, QStringLiteral("公司简称")},
                           {txtKaisyaFurigana, QStringLiteral("公司全称")},
                           {txtYubin, QStringLiteral("邮政编码")},
                           {txtTodohuken, QStringLiteral("所在省市")},
                           {txtJyusho1, QStringLiteral("地址1")},
                           {txtJyusho2, QStringLiteral("地址2")}}) {
    nameGrid->addWidget(caption(box, text), row, 0);
    nameGrid->addWidget(box, row, 1);
    ++row;
  }

  // Telephone, fax and the representative.
  fraDaihyo = new QGroupBox;
  fraDaihyo->setObjectName(QStringLiteral("fraDaihyo"));
  auto* daihyoGrid = new QGridLayout(fraDaihyo);
  row = 0;
  for (auto [box, text] : {std::pair<QWidget*, QString>{txtTel, QStringLiteral("电话号码")},
                           {txtFax, QStringLiteral("传真号码")},
                           {txtDaihyoName, QStringLiteral("法人代表")},
                           {txtDaihyoYakusyoku, QStringLiteral("法人职务")}}) {
    daihyoGrid->addWidget(caption(box, text), row, 0);
    daihyoGrid->addWidget(box, row, 1);
    ++row;
  }

  // The period block.
  fraPeriod = new QGroupBox;
  fraPeriod->setObjectName(QStringLiteral("fraPeriod"));
  auto* periodGrid = new QGridLayout(fraPeriod);
  auto* kindRow = new QHBoxLayout;
  kindRow->addWidget(optHojin);
  kindRow->addWidget(optKojin);
  kindRow->addStretch();
  periodGrid->addLayout(kindRow, 0, 0, 1, 3);

  lblQi = new QLabel(QStringLiteral("期"));
  lblQi->setObjectName(QStringLiteral("lblQi"));
  lblYuan = new QLabel(QStringLiteral("元"));
  lblYuan->setObjectName(QStringLiteral("lblYuan"));
  periodGrid->addWidget(caption(txtRuzuziNendo, QStringLiteral("会计年度")), 1, 0);
  periodGrid->addWidget(txtRuzuziNendo, 1, 1);
  periodGrid->addWidget(lblQi, 1, 2);
  periodGrid->addWidget(caption(txtShihonkin, QStringLiteral("资本金额")), 2, 0);
  periodGrid->addWidget(txtShihonkin, 2, 1);
  periodGrid->addWidget(lblYuan, 2, 2);
  periodGrid->addWidget(caption(txtSeturituNen, QStringLiteral("注册日期")), 3, 0);
  periodGrid->addWidget(txtSeturituNen, 3, 1);

  auto* periodKindRow = new QHBoxLayout;
  periodKindRow->addWidget(optTujo);
  periodKindRow->addWidget(optKichu);
  periodKindRow->addWidget(cmdQuestion1);
  periodKindRow->addStretch();
  periodGrid->addLayout(periodKindRow, 4, 0, 1, 3);
  periodGrid->addWidget(caption(txtKisyubi, QStringLiteral("起始日期")), 5, 0);
  periodGrid->addWidget(txtKisyubi, 5, 1);
  periodGrid->addWidget(caption(txtKimatubi, QStringLiteral("结束日期")), 6, 0);
  periodGrid->addWidget(txtKimatubi, 6, 1);

  fraRate = new QGroupBox(QStringLiteral("输入汇率"));
  fraRate->setObjectName(QStringLiteral("fraRate"));
  auto* rateGrid = new QGridLayout(fraRate);
  auto* rateRow = new QHBoxLayout;
  rateRow->addWidget(optRateYes);
  rateRow->addWidget(optRateNo);
  rateRow->addStretch();
  rateGrid->addLayout(rateRow, 0, 0, 1, 2);
  rateGrid->addWidget(caption(numRate, QStringLiteral("当日汇率")), 1, 0);
  rateGrid->addWidget(numRate, 1, 1);
  // The rate block sits inside the period group, so when lock_if_full disables fraPeriod, the rate
  // choice is disabled with it.
  periodGrid->addWidget(fraRate, 7, 0, 1, 3);

  auto* left = new QVBoxLayout;
  left->addWidget(fraName);
  left->addWidget(fraDaihyo);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 3);
  columns->addWidget(fraPeriod, 2);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {cmdTouroku, cmdCancel, cmdDelete, cmdBack}) buttons->addWidget(b);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading, 0, Qt::AlignHCenter);
  layout->addWidget(notice);
  layout->addLayout(columns);
  layout->addLayout(buttons);
  resize(820, 560);
}

void InpKaisyaJoho::connectHandlers() {
  // textEdited fires only for typing, not for setText, so fill and reset_form do not reach
  // edited() through these boxes.
  for (ui::ByteLimitedEdit* e : {txtKaisyaName, txtKaisyaFurigana, txtYubin, txtTodohuken, txtJyusho1, txtJyusho2,
                                 txtTel, txtFax, txtDaihyoName, txtDaihyoYakusyoku, txtRuzuziNendo})
    connect(e, &QLineEdit::textEdited, this, &InpKaisyaJoho::edited);
  // For the number and date boxes, it is filling_ that keeps changes made by the code from
  // counting as edits.
  for (ui::NumberBox* n : {txtShihonkin, numRate}) connect(n, &ui::NumberBox::valueChanged, this, &InpKaisyaJoho::edited);
  for (ui::DateBox* d : {txtSeturituNen, txtKisyubi, txtKimatubi})
    connect(d, &ui::DateBox::dateChanged, this, &InpKaisyaJoho::edited);

  // Names, addresses and the representative are typed through the input method.
  for (ui::ByteLimitedEdit* e :
       {txtKaisyaName, txtKaisyaFurigana, txtTodohuken, txtJyusho1, txtJyusho2, txtDaihyoName, txtDaihyoYakusyoku})
    connect(e, &ui::ByteLimitedEdit::gotFocus, this, [] { ui::SwitchInputMethod(0); });

  // The period rule runs only when focus leaves the start box. A start date set by fill or by the
  // rule itself does not run it again.
  connect(txtKisyubi, &ui::DateBox::lostFocus, this, &InpKaisyaJoho::apply_period_rule);

  // Each option handler acts only when its option turns on, because checking one option of a pair
  // also fires the partner's toggled(false).
  connect(optHojin, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    setKind(true);
    edited();
  });
  connect(optKojin, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    setKind(false);
    edited();
  });
  // A normal period's end follows from its start.
  connect(optTujo, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    txtKimatubi->setReadOnly(true);
    edited();
  });
  connect(optKichu, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    // A mid-term period's end is typed by the user, so the end box becomes writable.
    txtKimatubi->setReadOnly(false);
    edited();
  });
  connect(optRateYes, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    numRate->setEnabled(true);
    edited();
  });
  connect(optRateNo, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    numRate->setEnabled(false);
    edited();
  });

  connect(cmdTouroku, &QPushButton::clicked, this, &InpKaisyaJoho::cmdTouroku_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &InpKaisyaJoho::cmdCancel_Click);
  connect(cmdDelete, &QPushButton::clicked, this, &InpKaisyaJoho::cmdDelete_Click);
  connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);
  connect(cmdQuestion1, &QPushButton::clicked, this, &InpKaisyaJoho::cmdQuestion1_Click);
}

// A box with no stored caption gives the empty text.
QString InpKaisyaJoho::captionOf(const QWidget* box) const {
  const QLabel* l = captions_.value(box);
  return l ? l->text() : QString();
}

void InpKaisyaJoho::setEditButtons(bool enabled) {
  cmdTouroku->setEnabled(enabled);
  cmdCancel->setEnabled(enabled);
}

// edited() only ever enables the buttons; setEditButtons(false) in the saves, resets and loads
// turns them off again.
void InpKaisyaJoho::edited() {
  if (!filling_) setEditButtons(true);
}

// filling_ is saved and restored rather than cleared, so fill, reset_form and the constructor can
// call this in the middle of their own fill. Checking the option fires its toggled handler, which
// calls setKind again. The inner call finds the option already checked, and while filling_ is true
// its edited() does nothing. When the user clicks the option instead, filling_ is false again by
// the time the handler calls edited().
void InpKaisyaJoho::setKind(bool corporate) {
  const bool wasFilling = filling_;
  filling_ = true;
  (corporate ? optHojin : optKojin)->setChecked(true);
  filling_ = wasFilling;
  // These four boxes always get a caption in buildControls, so the pointer is used without a null
  // check.
  captions_.value(txtKaisyaName)->setText(corporate ? QStringLiteral("公司简称") : QStringLiteral("业主姓名"));
  captions_.value(txtKaisyaFurigana)->setText(corporate ? QStringLiteral("公司全称") : QStringLiteral("执照名称"));
  captions_.value(txtDaihyoName)->setText(corporate ? QStringLiteral("法人代表") : QStringLiteral("真实姓名"));
  captions_.value(txtDaihyoYakusyoku)->setText(corporate ? QStringLiteral("法人职务") : QStringLiteral("业务种类"));
  // The company-only boxes keep their values while hidden; they are saved
  // as they stand.
  for (QWidget* w : {static_cast<QWidget*>(txtSeturituNen), static_cast<QWidget*>(txtShihonkin),
                     static_cast<QWidget*>(txtRuzuziNendo)}) {
    w->setVisible(corporate);
    if (QLabel* caption = captions_.value(w)) caption->setVisible(corporate);
  }
  lblYuan->setVisible(corporate);
  lblQi->setVisible(corporate);
}

// Reads every box as it stands, including hidden company-only boxes and a disabled rate. Dates
// come from date(), which is why kaisha_input_check first refuses any box still holding refused
// text.
CompanyRecord InpKaisyaJoho::record() const {
  CompanyRecord r;
  r.company = txtKaisyaName->text();
  r.cfkn = txtKaisyaFurigana->text();
  r.zip = txtYubin->text();
  r.adrstdhk = txtTodohuken->text();
  r.adrs1 = txtJyusho1->text();
  r.adrs2 = txtJyusho2->text();
  r.tel = txtTel->text();
  r.fax = txtFax->text();
  r.tname = txtDaihyoName->text();
  r.tyaku = txtDaihyoYakusyoku->text();
  r.nendosu = txtRuzuziNendo->text();
  r.sihon = txtShihonkin->value();
  r.seturitu = txtSeturituNen->date();
  r.kisyu = txtKisyubi->date();
  r.kimatu = txtKimatubi->date();
  r.corporate = optHojin->isChecked();
  r.midTerm = optKichu->isChecked();
  r.rateEntered = optRateYes->isChecked();
  r.rate = numRate->value();
  return r;
}

// The options are set after the boxes, and setKind runs last among the kind settings. readOnly and
// enabled are also set directly, because when an option is already checked, setChecked fires no
// toggled signal and its handler never runs.
void InpKaisyaJoho::fill(const CompanyRecord& r) {
  const bool wasFilling = filling_;
  filling_ = true;
  txtKaisyaName->setText(r.company);
  txtKaisyaFurigana->setText(r.cfkn);
  txtYubin->setText(r.zip);
  txtTodohuken->setText(r.adrstdhk);
  txtRuzuziNendo->setText(r.nendosu);
  txtJyusho1->setText(r.adrs1);
  txtJyusho2->setText(r.adrs2);
  txtTel->setText(r.tel);
  txtFax->setText(r.fax);
  txtDaihyoName->setText(r.tname);
  txtDaihyoYakusyoku->setText(r.tyaku);
  txtShihonkin->setValue(r.sihon);
  numRate->setValue(r.rate);
  txtSeturituNen->setDate(r.seturitu);
  txtKisyubi->setDate(r.kisyu);
  txtKimatubi->setDate(r.kimatu);
  (r.midTerm ? optKichu : optTujo)->setChecked(true);
  txtKimatubi->setReadOnly(!r.midTerm);
  setKind(r.corporate);
  (r.rateEntered ? optRateYes : optRateNo)->setChecked(true);
  numRate->setEnabled(r.rateEntered);
  filling_ = wasFilling;
}

// ---------------------------------------------------------------- loading

bool InpKaisyaJoho::loadScreen() {
  // In new mode the screen starts as an individual with no rate, and deletion is off because no
  // set is stored yet. lock_if_full may lock the inputs. In edit mode, if the record read or the
  // voucher check fails, filling_ is cleared and false is returned.
  filling_ = true;
  if (!editMode_) {
    setKind(false);
    lock_if_full();
    cmdDelete->setEnabled(false);
    optRateNo->setChecked(true);
    numRate->setEnabled(false);
    setWindowTitle(kTitle);
  } else {
    if (!set_data_to_form()) {
      filling_ = false;
      return false;
    }
    if (!lockPeriodIfVouchers(QStringLiteral("Form_Load"))) {
      filling_ = false;
      return false;
    }
    setTitle(kTitle);
  }
  filling_ = false;
  // In edit mode the buttons start enabled only when the stored record carries a proposed period
  // that is shown but not yet saved.
  setEditButtons(editMode_ && proposalShown_);
  return true;
}

// locked comes back true when the set has a voucher with a balance; the start, end and period
// options are then disabled so the period cannot change. If the check fails, its box is shown and
// the controls keep their state.
bool InpKaisyaJoho::lockPeriodIfVouchers(const QString& procedure) {
  bool locked = false;
  if (!ui::ShowResult(HasVoucherWithBalance(Run().CurrentCID, locked, procedure))) return false;
  for (QWidget* w : {static_cast<QWidget*>(txtKisyubi), static_cast<QWidget*>(txtKimatubi),
                     static_cast<QWidget*>(optTujo), static_cast<QWidget*>(optKichu)})
    w->setEnabled(!locked);
  return true;
}

// A zero-delay timer moves the focus, so the move happens after the show has finished.
// lock_if_full sets focusBackOnShow_ when it runs before the screen is visible.
void InpKaisyaJoho::showEvent(QShowEvent* event) {
  ui::Screen::showEvent(event);
  if (focusBackOnShow_) {
    focusBackOnShow_ = false;
    QTimer::singleShot(0, this, [this] { cmdBack->setFocus(); });
  }
}

// When no record is stored, the boxes stay as they are and proposalShown_ is false. A read failure
// is shown and the call returns false.
bool InpKaisyaJoho::set_data_to_form() {
  std::optional<CompanyRecord> r;
  if (!ui::ShowResult(ReadCompanyRecord(Run().CurrentCID, r, QStringLiteral("set_data_to_form")))) return false;
  proposalShown_ = r && r->periodProposed;
  if (r) fill(*r);
  return true;
}

// 99 registered sets is the limit: a count of 98 still allows a new set, while 99 or more shows
// the message and returns false. A failed count read also returns false.
bool InpKaisyaJoho::kaisha_num_check() {
  int count = 0;
  if (!ui::ShowResult(RegisteredSetCount(count, QStringLiteral("kaisha_num_check")))) return false;
  if (count < 99) return true;
  ui::ShowMessage(QStringLiteral("账套的注册数在99个以内，超过这个数目就不能注册了。"));
  return false;
}

// When the sets are full, the typing boxes and the whole period group are disabled and the buttons
// are left as they are, so going back is the way out.
void InpKaisyaJoho::lock_if_full() {
  if (kaisha_num_check()) return;
  for (QWidget* w : {txtKaisyaName, txtKaisyaFurigana, txtYubin, txtTodohuken, txtJyusho1, txtJyusho2, txtTel,
                     txtFax, txtDaihyoName, txtDaihyoYakusyoku})
    w->setEnabled(false);
  fraPeriod->setEnabled(false);
  if (isVisible()) cmdBack->setFocus();
  else focusBackOnShow_ = true;
}

// filling_ is set and then cleared, not restored, so it is false afterwards. readOnly is set
// directly because optTujo may already be checked, in which case its handler does not run. Finally
// the buttons are disabled and the focus goes to the name box for the next entry.
void InpKaisyaJoho::reset_form() {
  filling_ = true;
  ui::ClearInputControls(*this);
  txtRuzuziNendo->setText(QStringLiteral("1"));
  optTujo->setChecked(true);
  txtKimatubi->setReadOnly(true);
  setKind(false);
  filling_ = false;
  setEditButtons(false);
  txtKaisyaName->setFocus();
}

// ---------------------------------------------------------------- rules and checks

void InpKaisyaJoho::apply_period_rule() {
  // A start the box refused has been named by the box and waits for correction.
  if (!txtKisyubi->refusedText().isEmpty()) return;
  // The start, the end and the mid-term flag go in. What comes back is an optional message, an
  // optional new end and whether the buttons should be enabled, and each of these is applied on
  // its own, in that order.
  const PeriodRuleResult r = ApplyPeriodRule(txtKisyubi->date(), txtKimatubi->date(), optKichu->isChecked());
  if (!r.message.isEmpty()) ui::ShowMessage(r.message);
  if (r.newEnd) txtKimatubi->setDate(*r.newEnd);
  if (r.enableButtons) setEditButtons(true);
}

// None leaves the focus where it is.
void InpKaisyaJoho::focusField(CompanyField field) {
  switch (field) {
    case CompanyField::Name: txtKaisyaName->setFocus(); break;
    case CompanyField::PeriodNumber: txtRuzuziNendo->setFocus(); break;
    case CompanyField::Start: txtKisyubi->setFocus(); break;
    case CompanyField::End: txtKimatubi->setFocus(); break;
    case CompanyField::Rate: numRate->setFocus(); break;
    case CompanyField::None: break;
  }
}

// Returns true when the input is refused, and cmdTouroku_Click then stops; false lets the save go
// ahead.
bool InpKaisyaJoho::kaisha_input_check() {
  // A date left uncorrected in its box is refused before anything else: the
  // record would otherwise hold another date than the one shown.
  for (ui::DateBox* d : {txtSeturituNen, txtKisyubi, txtKimatubi}) {
    // Only visible, enabled boxes count. An individual's hidden registration date and period dates
    // locked by vouchers are skipped even when they hold refused text.
    if (d->refusedText().isEmpty() || !d->isVisibleTo(this) || !d->isEnabled()) continue;
    ui::ShowMessage(d->refusalMessage());
    d->setFocus();
    return true;
  }
  // CheckCompanyInput can correct values as well as refuse them. Its messages are shown and a new
  // end or period number is written back even when r.error is false.
  const InputCheckResult r = CheckCompanyInput(record());
  for (const QString& m : r.messages) ui::ShowMessage(m);
  if (r.newEnd) txtKimatubi->setDate(*r.newEnd);
  if (r.newNendosu) txtRuzuziNendo->setText(*r.newNendosu);
  if (r.error) focusField(r.focus);
  return r.error;
}

void InpKaisyaJoho::cmdQuestion1_Click() {
  ui::ShowMessage(QStringLiteral("通常:会计期满一年时。\r\n期中:会计期不满一年（重新设立法人或新建公司）时。\r\n"));
}

// ---------------------------------------------------------------- writing

void InpKaisyaJoho::cmdTouroku_Click() {
  // While the previous year is switched in, the books record on screen is
  // that year's: saving it would change the archived year (its period
  // decides whether it still belongs to the current one) and the return
  // would store it back.
  if (editMode_ && !Run().NowYearLoaded) {
    ui::ShowMessage(QStringLiteral("正在使用上一年度的数据，不能保存账套信息。\r\n请在年底结转中返回本年度后再保存。"));
    return;
  }
  // The previous-year check comes first, so in that session the input is never checked.
  if (kaisha_input_check()) return;
  if (editMode_) update_data();
  else registerSet();
}

void InpKaisyaJoho::registerSet() {
  QString id;
  // The free id comes from the stored sets, whatever the list shows.
  if (!ui::ShowResult(NewBooksId(id, QStringLiteral("cmdTouroku_Click")))) return;
  // When NewBooksId gives kNoFreeId, every id is taken and nothing is registered.
  if (id == kNoFreeId) {
    ui::ShowMessage(QStringLiteral("账套的注册数在99个以内，超过后不能注册。"));
    return;
  }
  // The cursor is restored before the success message, so that box appears with the normal cursor.
  ui::BusyCursor busy;
  const CompanyRecord r = record();
  // The registration announces the change once committed: the main
  // window's list takes the new set. A failure is shown; the screen stays.
  if (!ui::ShowResult(RegisterBooksSet(id, r, QStringLiteral("cmdTouroku_Click")))) return;
  // After a successful registration, reset_form clears the fields, disables the buttons and
  // focuses the name box for the next set.
  reset_form();
  // The form clears for the next set: say that this one was registered.
  busy.restore();
  ui::ShowMessage(QStringLiteral("账套注册成功。"));
}

bool InpKaisyaJoho::update_data() {
  // The save announces the change once committed: the main window's list
  // shows the stored name and every caption is built again.
  const Result saved = SaveCompanyRecord(Run().CurrentCID, record(), QStringLiteral("update_data"));
  // After a failed save, the buttons keep their state, so the user can save again.
  if (!ui::ShowResult(saved)) return false;
  proposalShown_ = false;  // the shown period is stored now
  setEditButtons(false);
  return true;
}

void InpKaisyaJoho::cmdDelete_Click() {
  RunState& run = Run();
  // kHouseholdSet is refused here, and it is also passed to DeleteBooksSet below.
  if (run.CurrentCID == kHouseholdSet) {
    ui::ShowMessage(QStringLiteral("家计簿不能删除。"));
    return;
  }
  // While the previous year is switched in, the current year waits in the
  // set's automatic copy to be put back at exit: deleting the set now would
  // put it back into another set.
  if (!run.NowYearLoaded) {
    ui::ShowMessage(QStringLiteral("正在使用上一年度的数据，不能删除账套。\r\n请在年底结转中返回本年度后再删除。"));
    return;
  }
  if (ui::ShowMessage(QStringLiteral("删除账套，结束编辑。可以吗？"), ui::Icon::Exclamation, ui::Buttons::OkCancel,
                      ui::Answer::Cancel) != ui::Answer::Ok)
    return;

  ui::BusyCursor busy;
  DeleteOutcome outcome = DeleteOutcome::Failed;
  // The deletion announces the change once committed: the main window's
  // list loses the set and selects the one made current.
  const Result deleted = DeleteBooksSet(run.CurrentCID, kHouseholdSet, outcome, nullptr);
  // The cursor is restored before the Result box. The Result is shown whatever the outcome, but
  // only Deleted goes on.
  busy.restore();
  ui::ShowResult(deleted);
  if (outcome != DeleteOutcome::Deleted) return;

  // A household set whose period was never set stays on screen to be set.
  bool periodSet = true;
  // If CurrentPeriodIsSet fails, the screen closes. For example, when the set made current has no
  // period yet, the call succeeds with periodSet false, so stay is true and that set's record is
  // loaded here.
  const bool stay = CurrentPeriodIsSet(periodSet, QStringLiteral("cmdDelete_Click")).ok() && !periodSet;
  if (!stay) {
    close();
    return;
  }
  filling_ = true;
  // The record shown is now the newly current set's, read afresh; if the read fails, the screen
  // closes.
  const bool filled = set_data_to_form();
  filling_ = false;
  if (!filled) {
    close();
    return;
  }
  (void)lockPeriodIfVouchers(QStringLiteral("cmdDelete_Click"));
  // The buttons come on only when a proposed period is waiting to be saved.
  setEditButtons(proposalShown_);
}

// Edit mode reloads the stored record, dropping unsaved changes. New mode clears to the defaults
// and checks the set count again.
void InpKaisyaJoho::cmdCancel_Click() {
  if (editMode_) {
    filling_ = true;
    set_data_to_form();
    filling_ = false;
  } else {
    reset_form();
    lock_if_full();
  }
  setEditButtons(editMode_ && proposalShown_);
}

// ---------------------------------------------------------------- keys and closing

bool InpKaisyaJoho::screenKey(QKeyEvent* event) {
  const int key = event->key();
  // Enter or keypad Enter with no other modifier presses an enabled, focused button; the keypad
  // key carries KeypadModifier, which is masked out. Anything else returns false and is left to
  // the screen keys, where Enter acts as Tab.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
    if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled()) {
      b->click();
      return true;
    }
  }
  return false;
}

void InpKaisyaJoho::unloadScreen() {
  // Only an edit that finished loading compares the copy; new mode changes
  // nothing of the current set.
  if (!editMode_ || !isLoaded()) return;
  // The cursor stays busy while unload_form runs and is restored before its Result is shown.
  ui::BusyCursor busy;
  // The period label may change with the record (announced once
  // committed); this screen is leaving and keeps its caption.
  disconnect(&ledger::BooksRecordEvents::instance(), nullptr, this, nullptr);
  LeaveOutcome outcome = LeaveOutcome::Failed;
  const Result left = unload_form(outcome);
  busy.restore();
  ui::ShowResult(left);
}

void InpKaisyaJoho::restoreOpener() {
  // Edit mode returns to the set-up menu and refreshes its caption; new mode returns to the main
  // menu.
  if (editMode_) {
    if (SyokiSetMenu* menu = ShowSyokiSetMenu()) menu->refreshCaption();
  } else {
    ShowMainMenu();
  }
}

}  // namespace quilbo::shell
