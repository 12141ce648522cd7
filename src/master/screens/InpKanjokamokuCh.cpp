/*
 * Edits one existing chart account and its up to nine sub-accounts; nothing is stored until the
 * screen unloads. loadScreen fills the form through load_kanjo_data, and queryUnload runs
 * check_input and then update_kanjo_data, which sends the account and the grid rows in one
 * StoreAccountEdit call. The sub-account part switches between list mode (grid and delete button)
 * and row-edit mode (three boxes and the modify button) through set_list_mode. A double-click
 * opens a row in the boxes, and cmdSyusei_Click writes the boxes back into the remembered
 * editedRow_. The flags listMode_ and subAccountsLoaded_ decide which controls are shown and
 * enabled.
 */
#include "master/screens/InpKanjokamokuCh.h"

#include <QCheckBox>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/db/result.h"
#include "platform/core/run_state.h"
#include "platform/text/text_routines.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/grid_routines.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/input_method.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::master {

namespace {

// Every button of this editor gets the same 100 by 32 size.
QPushButton* Button(const char* name, const QString& caption, const QString& tip) {
  return ui::MakeButton(name, caption, tip, {100, 32});
}

// A sunken, frame-only label that shows a value the user cannot edit, at least 150 pixels wide so
// long names fit.
QLabel* Panel(const char* name) {
  auto* l = new QLabel;
  l->setObjectName(QString::fromLatin1(name));
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setMinimumWidth(150);
  return l;
}

// An amount box of two decimals over the whole range of a single amount.
ui::NumberBox* AmountBox(const char* name) {
  auto* b = new ui::NumberBox;
  b->setObjectName(QString::fromLatin1(name));
  b->setDecimals(2);
  b->setThousandsSeparators(true);
  // The range is symmetric, so a negative opening balance is accepted up to the same limit as a
  // positive one.
  b->setRange(-Money::amountLimit(2), Money::amountLimit(2));
  b->setAlignment(Qt::AlignRight);
  return b;
}

}  // namespace

// Only builds and wires the widgets; the account is read later, in loadScreen, through
// load_kanjo_data.
InpKanjokamokuCh::InpKanjokamokuCh(QString kocode, StoredHandler stored)
    : kocode_(std::move(kocode)), stored_(std::move(stored)) {
  setObjectName(QStringLiteral("InpKanjokamokuCh"));

  auto* heading = ui::MakeHeading(QStringLiteral("修改会计科目"), "lblTitle");

  txtKamokuCode = new ui::ByteLimitedEdit(4, ui::CharFilter::Digits);
  txtKamokuCode->setObjectName(QStringLiteral("txtKamokuCode"));
  txtKamokuName = new ui::ByteLimitedEdit(30);
  txtKamokuName->setObjectName(QStringLiteral("txtKamokuName"));
  txtNarabijyun = new ui::ByteLimitedEdit(4, ui::CharFilter::Digits);
  txtNarabijyun->setObjectName(QStringLiteral("txtNarabijyun"));
  txtKisyuZandaka = AmountBox("txtKisyuZandaka");
  // The account's opening balance is only shown here; with no focus policy, Enter-as-Tab skips
  // over it.
  txtKisyuZandaka->setReadOnly(true);
  txtKisyuZandaka->setFocusPolicy(Qt::NoFocus);

  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("科目编号"), txtKamokuCode);
  fields->addRow(QStringLiteral("科目名称"), txtKamokuName);
  fields->addRow(QStringLiteral("顺序"), txtNarabijyun);
  fields->addRow(QStringLiteral("期初余额"), txtKisyuZandaka);

  lblSiyou = Panel("lblSiyou");
  lblSyoriKbn = Panel("lblSyoriKbn");
  lblBunName = Panel("lblBunName");
  lblToName = Panel("lblToName");
  auto* status = new QFormLayout;
  status->addRow(QString(), lblSiyou);
  status->addRow(QStringLiteral("处理区分"), lblSyoriKbn);
  status->addRow(QStringLiteral("类    别"), lblBunName);
  status->addRow(QStringLiteral("汇总科目"), lblToName);

  lblReadMe = new QLabel;
  lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
  lblReadMe->setWordWrap(true);
  lblReadMe->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  chkHojokamoku = new QCheckBox;
  chkHojokamoku->setObjectName(QStringLiteral("chkHojokamoku"));
  cmdHojokamoku = Button("cmdHojokamoku", QStringLiteral("辅助科目设定"), QStringLiteral("设定辅助科目。"));

  // The grid has one row per possible sub-account number (1 to kRows); the hidden ColHokocode
  // column keeps that number so gridSubAccounts can send it back.
  spdSS = new ui::SheetGrid(kRows, ColCount);
  spdSS->setObjectName(QStringLiteral("spdSS"));
  spdSS->setColHeader(ColCode, QStringLiteral("辅助科目代码"));
  spdSS->setColHeader(ColName, QStringLiteral("辅助科目名称"));
  spdSS->setColHeader(ColAmount, QStringLiteral("期初余额"));
  spdSS->setColType(ColAmount, ui::CellType::number(2, -Money::amountLimit(2), Money::amountLimit(2)));
  spdSS->setColHidden(ColHokocode, true);
  // Rows are changed through the row-edit boxes, not in the cells.
  for (int c = 1; c <= ColCount; ++c) spdSS->setColLocked(c, true);
  spdSS->setRowSelect(true);
  spdSS->setColWidth(ColCode, 100);
  spdSS->setColWidth(ColName, 200);
  spdSS->setColWidth(ColAmount, 150);
  spdSS->setMinimumSize(500, 280);

  // The row-edit boxes allow a five-digit sub-account code, one digit more than the account code
  // box.
  txtHK_Code = new ui::ByteLimitedEdit(5, ui::CharFilter::Digits);
  txtHK_Code->setObjectName(QStringLiteral("txtHK_Code"));
  txtHK_Name = new ui::ByteLimitedEdit(30);
  txtHK_Name->setObjectName(QStringLiteral("txtHK_Name"));
  txtHK_Zandaka = AmountBox("txtHK_Zandaka");
  auto* rowEdit = new QWidget;
  rowEdit->setObjectName(QStringLiteral("rowEdit"));
  auto* rowForm = new QFormLayout(rowEdit);
  rowForm->addRow(QStringLiteral("辅助科目代码"), txtHK_Code);
  rowForm->addRow(QStringLiteral("辅助科目名称"), txtHK_Name);
  rowForm->addRow(QStringLiteral("期初余额"), txtHK_Zandaka);

  cmdSyusei = Button("cmdSyusei", QStringLiteral("修 改"), QStringLiteral("修改辅助科目。"));
  cmdDelete = Button("cmdDelete", QStringLiteral("删 除"), QStringLiteral("删除勘定科目。"));
  cmdTouroku = Button("cmdTouroku", QStringLiteral("确 定"), QStringLiteral("登录修改后的勘定科目。"));
  cmdCancel = Button("cmdCancel", QStringLiteral("取 消"), QStringLiteral("取消登录勘定科目操作。"));
  cmdBack = Button("cmdBack", QStringLiteral("返回上一页"), QStringLiteral("返回上一个界面。"));

  auto* top = new QHBoxLayout;
  top->addLayout(fields);
  top->addSpacing(20);
  top->addLayout(status);

  auto* subHead = new QHBoxLayout;
  subHead->addWidget(chkHojokamoku);
  subHead->addWidget(cmdHojokamoku);
  subHead->addStretch();
  subHead->addWidget(cmdSyusei);
  subHead->addWidget(cmdDelete);

  auto* sub = new QVBoxLayout;
  sub->addLayout(subHead);
  sub->addWidget(spdSS, 1);
  sub->addWidget(rowEdit);
  sub->addStretch();

  auto* middle = new QHBoxLayout;
  middle->addLayout(sub, 1);
  middle->addWidget(lblReadMe);
  lblReadMe->setMaximumWidth(240);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdTouroku);
  buttons->addWidget(cmdCancel);
  buttons->addWidget(cmdBack);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
  // The editor keeps its size while the grid and the row-edit boxes take
  // turns: the layout shares out the window, it never grows it, so the
  // buttons stay where the user found them.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  resize(820, 560);

  // The grid, the row-edit boxes and both row buttons start hidden.
  spdSS->hide();
  txtHK_Code->hide();
  txtHK_Name->hide();
  txtHK_Zandaka->hide();
  rowEdit->hide();
  cmdSyusei->hide();
  cmdDelete->hide();

  setTitle(QStringLiteral("修改会计科目"));
  // Enter and Esc move between the fields; the editor has no letter keys.
  setScreenKeys(ui::ScreenKey::EnterAsTab | ui::ScreenKey::EscAsBackTab);

  connect(chkHojokamoku, &QCheckBox::toggled, this, [this](bool on) { showSubAccounts(on); });
  connect(cmdHojokamoku, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdHojokamoku_Click);
  // Rows below 1 are ignored, so a double-click outside the data rows does not open the row
  // editor.
  connect(spdSS, &ui::SheetGrid::cellDoubleClicked, this, [this](int row, int) {
    if (row >= 1) editRow(row);
  });
  // The delete button appears only when the grid takes the focus in list mode; in row-edit mode
  // the grid is hidden anyway.
  connect(spdSS, &ui::SheetGrid::gotFocus, this, [this] {
    ui::SwitchInputMethod(0);
    if (listMode_) cmdDelete->show();
  });
  connect(txtKamokuName, &ui::ByteLimitedEdit::gotFocus, this, [] { ui::SwitchInputMethod(0); });
  connect(cmdSyusei, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdSyusei_Click);
  connect(cmdDelete, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdDelete_Click);
  connect(cmdTouroku, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdTouroku_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &InpKanjokamokuCh::cmdCancel_Click);
  // Back only closes the window; the checks and the store run in queryUnload, which can refuse and
  // keep the screen open.
  connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);
}

bool InpKanjokamokuCh::loadScreen() {
  lblReadMe->setText(QStringLiteral("科目编号在3个字节以内，科目名称在全角15个字以内。"
                                    "注意：科目编号不能重复。\r\n"
                                    "上面的表示栏中，显示的是当前科目的属性。\r\n\r\n"
                                    "选择“辅助科目设定”，可对辅助科目进行设定。\r\n"
                                    "在列表中双击辅助科目，可对辅助科目进行修改。\r\n"));
  // The procedure name "Form_Load" is what a failed read's message box names.
  return load_kanjo_data(QStringLiteral("Form_Load"));
}

bool InpKanjokamokuCh::load_kanjo_data(const QString& procedure) {
  std::optional<AccountRecord> rec;
  // A failed read shows its box and returns false; a missing account returns false with no box.
  if (!ui::ShowResult(ReadAccountRecord(kocode_, rec, procedure))) return false;
  if (!rec) return false;
  txtKamokuCode->setText(rec->account.kmcode);
  txtKamokuName->setText(rec->account.kanname);
  txtNarabijyun->setText(QString::number(rec->account.jun));
  txtKisyuZandaka->setValue(rec->kisyuzan);
  lblSiyou->setText(rec->siyou == u"Y" ? QStringLiteral("使用中") : QStringLiteral("未使用"));
  // A processing class other than "0", "1" or "2" leaves the label with whatever text it had
  // before.
  if (rec->syorikbn == u"0") lblSyoriKbn->setText(QStringLiteral("类    别"));
  else if (rec->syorikbn == u"1") lblSyoriKbn->setText(QStringLiteral("现金存款"));
  else if (rec->syorikbn == u"2") lblSyoriKbn->setText(QStringLiteral("现金合计"));
  lblBunName->setText(rec->parentName);
  lblToName->setText(rec->summaryName);
  buncode_ = rec->buncode;
  tocode_ = rec->tocode;
  hojoset_ = rec->account.hojoset;

  // Accounts with no sub-accounts keep the grid empty and the checkbox and button disabled;
  // subAccountsLoaded_ false also keeps update_kanjo_data from replacing their sub-accounts. The
  // early return skips the hojoset check below.
  if (NoSubAccountsByCode(txtKamokuCode->text())) {
    subAccountsLoaded_ = false;
    chkHojokamoku->setEnabled(false);
    cmdHojokamoku->setEnabled(false);
    return true;
  }
  subAccountsLoaded_ = true;

  std::vector<SubAccount> subs;
  if (!ui::ShowResult(ReadSubAccounts(Run().CurrentCID, kocode_, subs, procedure))) return false;
  // The grid is emptied first so that a reload from cmdCancel_Click leaves no rows from the
  // earlier load.
  ui::ClearGridBlock(*spdSS, 1, kRows, 1, ColCount);
  for (const SubAccount& s : subs) {
    // The sub-account number picks the row: "03" becomes row 3. A number outside 1 to kRows, or
    // one that does not parse (0), is skipped.
    const int row = s.hokocode.toInt();
    if (row < 1 || row > kRows) continue;
    spdSS->setText(row, ColCode, s.hocode);
    spdSS->setText(row, ColName, s.honame);
    spdSS->setValue(row, ColAmount, s.kisyuzan);
    spdSS->setText(row, ColHokocode, s.hokocode);
  }
  // Every row still without a number becomes a placeholder: for account code "512", row 4 gets
  // code "5124", an empty name, amount 0 and number "04". Because gridSubAccounts skips rows with
  // blank names, a placeholder is stored only once it is given a name.
  for (int row = 1; row <= kRows; ++row) {
    if (!spdSS->text(row, ColHokocode).trimmed().isEmpty()) continue;
    spdSS->setText(row, ColCode, txtKamokuCode->text() + QString::number(row));
    spdSS->setText(row, ColName, QString());
    spdSS->setText(row, ColAmount, QStringLiteral("0"));
    spdSS->setText(row, ColHokocode, QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0')));
  }
  if (hojoset_ == u"Y") {
    // The blocker keeps the toggled slot from also calling showSubAccounts, which is called
    // directly below.
    const QSignalBlocker block(chkHojokamoku);
    chkHojokamoku->setChecked(true);
    showSubAccounts(true);
  }
  return true;
}

void InpKanjokamokuCh::showSubAccounts(bool shown) {
  spdSS->setVisible(shown);
  // The delete button is only offered while the grid is shown and in list mode.
  cmdDelete->setVisible(shown && listMode_);
}

// The button toggles the grid and makes the checkbox follow it; with the signal blocked,
// showSubAccounts runs only once.
void InpKanjokamokuCh::cmdHojokamoku_Click() {
  const QSignalBlocker block(chkHojokamoku);
  const bool show = spdSS->isHidden();
  chkHojokamoku->setChecked(show);
  showSubAccounts(show);
}

void InpKanjokamokuCh::set_list_mode(bool flag) {
  listMode_ = flag;
  spdSS->setVisible(flag);
  // The row-edit boxes live in one container widget, reached here as txtHK_Code's parent, and it
  // is shown together with them.
  txtHK_Code->parentWidget()->setVisible(!flag);
  txtHK_Code->setVisible(!flag);
  txtHK_Name->setVisible(!flag);
  txtHK_Zandaka->setVisible(!flag);
  // An account whose sub-accounts were never loaded keeps them out of reach.
  chkHojokamoku->setEnabled(flag && subAccountsLoaded_);
  cmdHojokamoku->setEnabled(flag && subAccountsLoaded_);
  cmdSyusei->setVisible(!flag);
  cmdDelete->setVisible(flag);
  // In row-edit mode Back and Confirm are disabled, so a half-edited row can be finished only with
  // Modify or Cancel.
  cmdBack->setEnabled(flag);
  cmdTouroku->setEnabled(flag);
  if (!flag) txtHK_Code->setFocus(Qt::OtherFocusReason);
}

// editedRow_ tells cmdSyusei_Click where to write the boxes back. An empty amount cell opens as a
// zero amount.
void InpKanjokamokuCh::editRow(int row) {
  editedRow_ = row;
  set_list_mode(false);
  txtHK_Code->setText(spdSS->text(row, ColCode));
  txtHK_Name->setText(spdSS->text(row, ColName));
  txtHK_Zandaka->setValue(spdSS->value(row, ColAmount).value_or(Money()));
}

// Both the code and the name must be non-blank before a row is written back; a refusal leaves
// row-edit mode on and moves the focus to the missing box.
void InpKanjokamokuCh::cmdSyusei_Click() {
  if (txtHK_Code->text().trimmed().isEmpty()) {
    ui::ShowMessage(QStringLiteral("请在输入辅助科目代码后单击“确定”。"));
    txtHK_Code->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (txtHK_Name->text().trimmed().isEmpty()) {
    ui::ShowMessage(QStringLiteral("请在输入辅助科目名后单击“确定”。"));
    txtHK_Name->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (editedRow_ >= 1) {
    spdSS->setText(editedRow_, ColCode, txtHK_Code->text());
    spdSS->setText(editedRow_, ColName, txtHK_Name->text());
    spdSS->setValue(editedRow_, ColAmount, txtHK_Zandaka->value());
  }
  set_list_mode(true);
}

// Deleting only blanks the name and zeroes the amount of the active row. The code and number stay,
// and the blank name makes gridSubAccounts leave the row out of the store.
void InpKanjokamokuCh::cmdDelete_Click() {
  const int row = spdSS->activeRow();
  if (row < 1) return;
  spdSS->setText(row, ColName, QString());
  spdSS->setText(row, ColAmount, QStringLiteral("0"));
}

// The checks run in this order: a code is present, the code is unique (only when checkCode is
// true), and then the sub-account balances add up. The first refusal shows its message and returns
// false.
bool InpKanjokamokuCh::check_input(bool checkCode) {
  const QString code = txtKamokuCode->text().trimmed();
  // An account in use without a code would drop out of every list and could
  // never be reached again.
  if (code.isEmpty()) {
    ui::ShowMessage(QStringLiteral("请输入科目编号。"));
    txtKamokuCode->setFocus(Qt::OtherFocusReason);
    return false;
  }
  if (checkCode) {
    QString other;
    // Without the check the code might be a duplicate: refuse the store.
    if (!ui::ShowResult(OtherAccountWithCode(code, kocode_, other, QStringLiteral("check_input")))) return false;
    if (!other.isEmpty()) {
      ui::ShowMessage(QStringLiteral("科目名称重复。"));
      txtKamokuCode->setFocus(Qt::OtherFocusReason);
      return false;
    }
  }
  // The balance check applies only while sub-accounts are switched on. For example, an account
  // balance of 1,000.00 with rows of 600.00 and 300.00 totals 900.00, so the store is refused and
  // the message shows the 900 total.
  if (!chkHojokamoku->isChecked()) return true;
  Money total;
  for (int row = 1; row <= kRows; ++row) total += spdSS->value(row, ColAmount).value_or(Money());
  if (total != txtKisyuZandaka->value()) {
    ui::ShowMessage(txtKamokuName->text() + QStringLiteral("的期初余额和辅助科目的期初余额不一致。") +
                    QStringLiteral("\r\n\r\n辅助科目的期初余额总计是￥") + total.format(0, true));
    return false;
  }
  return true;
}

// Only named rows are returned, in grid order, each holding its number, code, name and amount; a
// blank amount cell counts as zero.
std::vector<SubAccount> InpKanjokamokuCh::gridSubAccounts() const {
  std::vector<SubAccount> out;
  for (int row = 1; row <= kRows; ++row) {
    if (spdSS->text(row, ColName).trimmed().isEmpty()) continue;
    out.push_back({spdSS->text(row, ColHokocode), spdSS->text(row, ColCode), spdSS->text(row, ColName),
                   spdSS->value(row, ColAmount).value_or(Money())});
  }
  return out;
}

// Builds one AccountEdit from the boxes. The sub-account list is attached and marked for
// replacement only when the sub-accounts were loaded, so an account without them never has its
// sub-accounts replaced.
bool InpKanjokamokuCh::update_kanjo_data() {
  AccountEdit edit;
  edit.account.kocode = kocode_;
  edit.account.kmcode = txtKamokuCode->text();
  edit.account.kanname = txtKamokuName->text();
  edit.account.jun = text::NullToZero(txtNarabijyun->text()).toLongLong();
  edit.account.hojoset = chkHojokamoku->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
  edit.replaceSubAccounts = subAccountsLoaded_;
  if (subAccountsLoaded_) edit.subAccounts = gridSubAccounts();
  ChartAccount stored;
  if (!ui::ShowResult(StoreAccountEdit(Run().CurrentCID, edit, stored))) return false;
  // The caller's handler runs only after a successful store, and only if one was given.
  if (stored_) stored_(stored);
  return true;
}

// Confirm only runs the checks and shows any refusal; the store happens when the screen unloads.
void InpKanjokamokuCh::cmdTouroku_Click() { check_input(true); }

void InpKanjokamokuCh::cmdCancel_Click() {
  // In row-edit mode the grid is hidden; if sub-accounts are on, Cancel just returns to list mode
  // and drops the boxes' edits. In any other case it reloads the whole editor from the store,
  // discarding every unsaved change.
  if (spdSS->isHidden() && chkHojokamoku->isChecked() && !listMode_) {
    set_list_mode(true);
    return;
  }
  load_kanjo_data(QStringLiteral("cmdCancel_Click"));
}

bool InpKanjokamokuCh::queryUnload() {
  // A false return keeps the screen open: either a check refused or the store failed and its box
  // was shown.
  if (!check_input(true)) return false;
  return update_kanjo_data();
}

}  // namespace quilbo::master
