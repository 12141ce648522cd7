/*
 * Implements the journal-pattern screen on the edit-copy frame. A pattern is keyed by a debit and
 * a credit account, each picked from an editable list, and carries a name and a description, which
 * a third list can fill in. Text typed in each list goes through that list's own TypeAhead, and
 * the handler applies the result to the line edit; once a scan completes, the pattern stored for
 * the two accounts is loaded, except in register mode. When the focus enters the credit list or
 * the description, the earlier fields are checked and the focus is sent back to the first one that
 * needs a fix; focusOn marks its own moves so those checks do not run again. The confirm button
 * runs the checks in order, then makes one register, modify or delete on the work table, and
 * clears the inputs.
 */
#include "master/screens/InpIkkatuSiwake.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/core/run_state.h"
#include "platform/text/text_routines.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/input_method.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::master {

using text::TrimBlanks;

namespace {

// Shared by the account lists' type-ahead notice and by accountChk.
const QString kNotRegistered = QStringLiteral("科目未被登录。");

// A refusal of this screen: OK only, no icon.
void Refuse(const QString& text) { ui::ShowMessage(text, ui::Icon::None); }

QComboBox* MakeList(const char* name) {
  auto* c = new QComboBox;
  c->setObjectName(QString::fromLatin1(name));
  // Editable, so the user types into the line edit that the type-ahead watches.
  c->setEditable(true);
  // The type-ahead is the screen's own: no completer of the combo box, and
  // Enter adds nothing to the list.
  c->setCompleter(nullptr);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setMaxVisibleItems(20);
  c->setMinimumWidth(280);
  return c;
}

// Runs a function when the watched control receives the focus from the
// user (Tab, a click, a program move), not when its window comes back to
// the front or a drop-down closes.
class FocusWatcher : public QObject {
 public:
  FocusWatcher(QObject* parent, std::function<void()> entered) : QObject(parent), entered_(std::move(entered)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // Popup focus comes back when a drop-down closes, and active-window focus when the window
      // returns, so neither counts as entering.
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) entered_();
    }
    // The event always goes on to the control.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> entered_;
};

}  // namespace

InpIkkatuSiwake::InpIkkatuSiwake()
    : EditCopyListScreen(Design{QStringLiteral("InpIkkatuSiwake"), QStringLiteral("汇总分类"), kPatternTables,
                                QStringLiteral("R_SIWAKE"), QStringLiteral("msUnForm"),
                                QStringLiteral("汇总分类登录。"), QStringLiteral("取消汇总分类登录操作。"),
                                QStringLiteral("汇总分类打印预览。"), QStringLiteral("汇总分类打印。")}) {
  txtIkkatuSiwake = new ui::ByteLimitedEdit(40);
  txtIkkatuSiwake->setObjectName(QStringLiteral("txtIkkatuSiwake"));
  cmbKarikata = MakeList("cmbKarikata");
  cmbKasikata = MakeList("cmbKasikata");
  txtTekiyou = new ui::ByteLimitedEdit(40);
  txtTekiyou->setObjectName(QStringLiteral("txtTekiyou"));
  cmbTekiyou = MakeList("cmbTekiyou");

  // Each caption becomes the buddy label of its control, one grid row each: captions in column 0
  // and the stretching controls in column 1.
  const std::pair<const char*, QWidget*> rows[] = {
      {"汇总分类名称", txtIkkatuSiwake}, {"借方科目", cmbKarikata}, {"贷方科目", cmbKasikata},
      {"摘要名称", txtTekiyou},         {"摘要一览", cmbTekiyou},
  };
  int row = 0;
  for (const auto& [caption, w] : rows) {
    auto* label = new QLabel(QString::fromUtf8(caption));
    label->setBuddy(w);
    inputs()->addWidget(label, row, 0);
    inputs()->addWidget(w, row, 1);
    ++row;
  }
  inputs()->setColumnStretch(1, 1);

  QWidget* chain[] = {optTouroku, optTeisei, optDelete, txtIkkatuSiwake, cmbKarikata, cmbKasikata,
                      txtTekiyou, cmbTekiyou, cmdHyouji, cmdTouroku,      cmdCancel,   cmdInsatu,  cmdBack};
  // The tab order links the chain pairwise, from the mode options through the inputs to the
  // buttons.
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);

  // Every change of a list's text, whether typed or set by the program, runs that list's
  // type-ahead unless signals are blocked.
  connect(cmbKarikata, &QComboBox::editTextChanged, this, [this](const QString& t) { listTextChanged(List::Debit, t); });
  connect(cmbKasikata, &QComboBox::editTextChanged, this, [this](const QString& t) { listTextChanged(List::Credit, t); });
  connect(cmbTekiyou, &QComboBox::editTextChanged, this,
          [this](const QString& t) { listTextChanged(List::Description, t); });
  // A real choice of either account loads the pattern stored for the pair.
  OnEntryChosen(cmbKarikata, [this] { msShowSub(); });
  OnEntryChosen(cmbKasikata, [this] { msShowSub(); });
  OnEntryChosen(cmbTekiyou, [this] { descriptionChosen(); });

  // Both text boxes switch the input method when they get the focus; the description box also runs
  // the entry checks.
  connect(txtIkkatuSiwake, &ui::ByteLimitedEdit::gotFocus, this, [] { ui::SwitchInputMethod(0); });
  connect(txtTekiyou, &ui::ByteLimitedEdit::gotFocus, this, [this] {
    ui::SwitchInputMethod(0);
    enterDescription();
  });
  // The combo boxes have no gotFocus signal, so their entry is caught by a watcher.
  cmbKasikata->installEventFilter(new FocusWatcher(this, [this] { enterCredit(); }));
  cmbTekiyou->installEventFilter(new FocusWatcher(this, [this] { enterDescription(); }));
}

void InpIkkatuSiwake::setHelpLabels() {
  lblReadMe1->setText(QStringLiteral("借方科目和贷方科目的组合不能重复登录。") + QStringLiteral("\n\n") +
                      QStringLiteral("录入摘要名称时候，如果点击了“▼”，光标将后移。") +
                      QStringLiteral("请将光标移动到录入框内再进行录入。"));
  lblReadMe2->setText(QStringLiteral("点击“科目”会出现一览表。") + QStringLiteral("\n") +
                      QStringLiteral("汇总分类名称、摘要名称要求在全角20个字以内。"));
}

Result InpIkkatuSiwake::fillLists(const QString& procedure) {
  PatternLists lists;
  // A failed read returns before any list is touched.
  if (Result r = ReadPatternLists(Run().CurrentCID, lists, procedure); !r) return r;
  const QStringList& accounts = lists.accounts;
  const QStringList& descriptions = lists.descriptions;
  auto fill = [](QComboBox* list, TypeAhead& ahead, const QStringList& entries) {
    // Signals are blocked, so filling and emptying the text run neither the type-ahead nor the
    // pattern read; the type-ahead is set and reset directly instead.
    QSignalBlocker block(list);
    list->clear();
    list->addItems(entries);
    list->setCurrentIndex(-1);
    list->clearEditText();
    ahead.setEntries(entries);
    ahead.forget();
  };
  // Both account lists get the same entries but keep separate type-ahead state.
  fill(cmbKarikata, debitAhead_, accounts);
  fill(cmbKasikata, creditAhead_, accounts);
  fill(cmbTekiyou, descriptionAhead_, descriptions);
  // Without standard descriptions the list stays disabled while the screen is open.
  cmbTekiyou->setEnabled(!descriptions.isEmpty());
  return Result();
}

QComboBox* InpIkkatuSiwake::combo(List which) const {
  switch (which) {
    case List::Debit: return cmbKarikata;
    case List::Credit: return cmbKasikata;
    // Description falls through to the return after the switch, which also covers any other value.
    case List::Description: break;
  }
  return cmbTekiyou;
}

TypeAhead& InpIkkatuSiwake::typeAhead(List which) {
  switch (which) {
    case List::Debit: return debitAhead_;
    case List::Credit: return creditAhead_;
    case List::Description: break;
  }
  return descriptionAhead_;
}

QString InpIkkatuSiwake::accountCode(const QString& listText) {
  QString rest;
  // The part SplitAtFirstSpace returns is taken as the code; the remainder goes into rest and is
  // dropped.
  return text::SplitAtFirstSpace(listText, rest);
}

void InpIkkatuSiwake::listTextChanged(List which, const QString& text) {
  const TypeAheadResult r = typeAhead(which).textChanged(text);
  QComboBox* list = combo(which);
  // The notice is shown before any text change, with the description list's own message for that
  // list.
  if (r.notice) Refuse(which == List::Description ? QStringLiteral("摘要未被登录。") : kNotRegistered);
  if (r.textSet) {
    // The handler's own change: the type-ahead has already run for it.
    QSignalBlocker blockList(list);
    QSignalBlocker blockEdit(list->lineEdit());
    list->lineEdit()->setText(r.text);
  }
  // The selection is applied after the text is set, so it refers to the new text.
  if (r.selection) list->lineEdit()->setSelection(r.selection->first, r.selection->second);
  // Only a completed scan fills other fields.
  if (!r.scanned) return;
  if (which == List::Description) {
    // In delete mode the description box is left as it is, and so is it when the scan found no
    // entry.
    if (r.entry && mode() != EditMode::Delete) txtTekiyou->setText(*r.entry);
  } else {
    // msShowSub does nothing until both account lists have text.
    msShowSub();
  }
}

void InpIkkatuSiwake::descriptionChosen() {
  // Delete mode or an empty choice leaves txtTekiyou alone.
  if (mode() == EditMode::Delete || cmbTekiyou->currentText().isEmpty()) return;
  txtTekiyou->setText(cmbTekiyou->currentText());
}

void InpIkkatuSiwake::msShowSub() {
  const QString debit = TrimBlanks(cmbKarikata->currentText());
  const QString credit = TrimBlanks(cmbKasikata->currentText());
  // Register mode never loads a pattern, so the name and description typed for a new pair are
  // kept.
  if (debit.isEmpty() || credit.isEmpty() || mode() == EditMode::Register) return;
  // Both texts are cleared before the read, so a pair with no pattern, or a failed read, leaves
  // them empty.
  txtIkkatuSiwake->clear();
  txtTekiyou->clear();
  std::optional<PatternText> pattern;
  if (!ui::ShowResult(ReadWorkPattern(Run().CurrentCID, accountCode(debit), accountCode(credit), pattern,
                                      QStringLiteral("msShowSub"))))
    return;
  if (pattern) {
    txtIkkatuSiwake->setText(pattern->siname);
    txtTekiyou->setText(pattern->tename);
  }
}

bool InpIkkatuSiwake::accountChk(QComboBox* list, const QString& emptyText) {
  const QString typed = TrimBlanks(list->currentText());
  if (typed.isEmpty()) {
    Refuse(emptyText);
    return false;
  }
  // Trimmed texts are compared against every entry, so only a whole entry passes; a code typed
  // alone is refused.
  for (int i = 0; i < list->count(); ++i)
    if (TrimBlanks(list->itemText(i)) == typed) return true;
  Refuse(kNotRegistered);
  return false;
}

bool InpIkkatuSiwake::mfKarikataChk() { return accountChk(cmbKarikata, QStringLiteral("请选择借方科目。")); }

bool InpIkkatuSiwake::mfKasikataChk() { return accountChk(cmbKasikata, QStringLiteral("请选择贷方科目。")); }

bool InpIkkatuSiwake::mfCreSubChk() {
  std::optional<PatternText> pattern;
  if (!ui::ShowResult(ReadWorkPattern(Run().CurrentCID, accountCode(cmbKarikata->currentText()),
                                      accountCode(cmbKasikata->currentText()), pattern, QStringLiteral("mfCreSubChk"))))
    return false;
  const bool exists = pattern.has_value();
  // Register needs the pair to be absent, while modify and delete need it present; either wrong
  // case gets the same refusal.
  if (mode() == EditMode::Register ? exists : !exists) {
    Refuse(QStringLiteral("分类模式未被登录。"));
    return false;
  }
  return true;
}

bool InpIkkatuSiwake::mfSiwakeNameChk() {
  // Delete needs no name; the same holds for the description below.
  if (mode() != EditMode::Delete && TrimBlanks(txtIkkatuSiwake->text()).isEmpty()) {
    Refuse(QStringLiteral("请输入类别名称。"));
    return false;
  }
  return true;
}

bool InpIkkatuSiwake::mfTekiyouChk() {
  if (mode() != EditMode::Delete && TrimBlanks(txtTekiyou->text()).isEmpty()) {
    Refuse(QStringLiteral("请输入摘要名称。"));
    return false;
  }
  return true;
}

bool InpIkkatuSiwake::mfInputChk() {
  // Each check in turn; the first refusal puts the focus where it can be mended.
  const std::pair<bool (InpIkkatuSiwake::*)(), QWidget*> steps[] = {
      {&InpIkkatuSiwake::mfKarikataChk, cmbKarikata},   {&InpIkkatuSiwake::mfKasikataChk, cmbKasikata},
      {&InpIkkatuSiwake::mfCreSubChk, cmbKasikata},     {&InpIkkatuSiwake::mfSiwakeNameChk, txtIkkatuSiwake},
      {&InpIkkatuSiwake::mfTekiyouChk, txtTekiyou},
  };
  for (const auto& [check, focus] : steps) {
    // Checks stop at the first false, so only one refusal is shown per confirm.
    if (!(this->*check)()) {
      focusOn(focus);
      return false;
    }
  }
  return true;
}

void InpIkkatuSiwake::focusOn(QWidget* w) {
  // moving_ is set around the program's own focus move, so the watcher and gotFocus handlers it
  // triggers skip their checks; without it a refused check could send the focus around again.
  moving_ = true;
  w->setFocus(Qt::OtherFocusReason);
  moving_ = false;
}

void InpIkkatuSiwake::enterCredit() {
  if (moving_) return;
  // Entering the credit list checks only the debit account.
  if (!mfKarikataChk()) focusOn(cmbKarikata);
}

void InpIkkatuSiwake::enterDescription() {
  if (moving_) return;
  if (!mfKarikataChk()) {
    focusOn(cmbKarikata);
  } else if (!mfKasikataChk() || !mfCreSubChk()) {
    focusOn(cmbKasikata);
  }
}

void InpIkkatuSiwake::cmdTouroku_Click() {
  if (!mfInputChk()) return;
  const QString procedure = QStringLiteral("cmdTouroku_Click");
  const QString debit = accountCode(cmbKarikata->currentText());
  const QString credit = accountCode(cmbKasikata->currentText());
  // The stored name and description are trimmed.
  const PatternText text{TrimBlanks(txtIkkatuSiwake->text()), TrimBlanks(txtTekiyou->text())};
  Result r;
  switch (mode()) {
    case EditMode::Register:
      r = RegisterWorkPattern(Run().CurrentCID, debit, credit, text, procedure);
      break;
    case EditMode::Modify:
      r = ModifyWorkPattern(Run().CurrentCID, debit, credit, text, procedure);
      break;
    case EditMode::Delete:
      // Delete takes no text.
      r = DeleteWorkPattern(Run().CurrentCID, debit, credit, procedure);
      break;
  }
  // A failure is shown; the inputs then keep their values.
  if (!ui::ShowResult(r)) return;
  msClearInput();
}

void InpIkkatuSiwake::msClearInput() {
  txtIkkatuSiwake->clear();
  // Emptying a list's text makes its type-ahead forget what was typed.
  for (QComboBox* list : {cmbKarikata, cmbKasikata}) {
    // The index is reset before the text is emptied, so no entry stays selected.
    list->setCurrentIndex(-1);
    list->clearEditText();
  }
  txtTekiyou->clear();
  cmbTekiyou->setCurrentIndex(-1);
  cmbTekiyou->clearEditText();
  // In delete mode only the two accounts can be entered.
  const bool editable = mode() != EditMode::Delete;
  txtIkkatuSiwake->setEnabled(editable);
  txtTekiyou->setEnabled(editable);
  // The focus always ends on the debit list, the first field of a pattern.
  focusOn(cmbKarikata);
}

void InpIkkatuSiwake::cmdBack_Click() {
  // Unlike the frame's back button, this one empties the inputs before close().
  msClearInput();
  close();
}

}  // namespace quilbo::master
