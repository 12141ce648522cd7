/*
 * Maintains the description list of the current set's work copy, using a text box and an editable
 * drop-down of the existing descriptions. In register mode the list is read-only and a new number
 * is taken from the numbers already in use. In modify and delete modes an entry is picked from the
 * list and its text is copied into the box. cmdTouroku_Click validates through mfInputChk, calls
 * the register, modify or delete writer, then updates the drop-down in place without reading it
 * again, and msClearInput resets the inputs for the current mode.
 */
#include "master/screens/InpTekiyouTouroku.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <iterator>
#include <vector>

#include "platform/core/run_state.h"
#include "platform/text/text_routines.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/input_method.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::master {

using text::TrimBlanks;

namespace {

// Every refusal of this screen: OK only, no icon, one text.
void Refuse() { ui::ShowMessage(QStringLiteral("请输入摘要名称。"), ui::Icon::None); }

// An entry's number as a number (its tag), and the number as the row holds it.
constexpr int kTagRole = Qt::UserRole;
constexpr int kTekinoRole = Qt::UserRole + 1;

}  // namespace

// Design hands the base screen this screen's name, title, tables, report and leave procedure, and
// the tooltips of its shared buttons.
InpTekiyouTouroku::InpTekiyouTouroku()
    : EditCopyListScreen(Design{QStringLiteral("InpTekiyouTouroku"), QStringLiteral("摘要管理"),
                                kDescriptionTables, QStringLiteral("R_TEKIYO"), QStringLiteral("msLeaveForm"),
                                QStringLiteral("登录摘要管理。"), QStringLiteral("取消摘要管理操作。"),
                                QStringLiteral("摘要管理打印预览。"), QStringLiteral("摘要管理打印。")}) {
  txtTekiyou = new ui::ByteLimitedEdit(40);
  txtTekiyou->setObjectName(QStringLiteral("txtTekiyou"));
  cmbTekiyou = new QComboBox;
  cmbTekiyou->setObjectName(QStringLiteral("cmbTekiyou"));
  cmbTekiyou->setEditable(true);
  // With no completer and NoInsert, typing never adds an entry or completes on its own; the list
  // changes only through cmdTouroku_Click and fillLists.
  cmbTekiyou->setCompleter(nullptr);
  cmbTekiyou->setInsertPolicy(QComboBox::NoInsert);
  cmbTekiyou->setMaxVisibleItems(20);
  cmbTekiyou->setMinimumWidth(280);

  auto* boxLabel = new QLabel(QStringLiteral("摘要名称"));
  boxLabel->setBuddy(txtTekiyou);
  auto* listLabel = new QLabel(QStringLiteral("摘要一览"));
  listLabel->setBuddy(cmbTekiyou);
  inputs()->addWidget(boxLabel, 0, 0);
  inputs()->addWidget(txtTekiyou, 0, 1);
  inputs()->addWidget(listLabel, 1, 0);
  inputs()->addWidget(cmbTekiyou, 1, 1);
  inputs()->setColumnStretch(1, 1);

  QWidget* chain[] = {optTouroku, txtTekiyou, cmbTekiyou, cmdHyouji, cmdTouroku,
                      cmdCancel,  cmdInsatu,  cmdBack,    optTeisei, optDelete};
  // The tab order links each control in the chain to the next, starting with the Register option.
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);

  connect(cmbTekiyou, &QComboBox::editTextChanged, this, [this](const QString& t) { listTextChanged(t); });
  OnEntryChosen(cmbTekiyou, [this] { entryChosen(); });
  connect(txtTekiyou, &ui::ByteLimitedEdit::gotFocus, this, [] { ui::SwitchInputMethod(0); });
}

void InpTekiyouTouroku::setHelpLabels() {
  lblReadMe1->setText(QStringLiteral("当点击“▼”的时候，光标既移至录入位置范围外。") +
                      QStringLiteral("所以当录入摘要名称时，一定要先将光标移至录入框范围内再进行录入。"));
  lblReadMe2->setText(QStringLiteral("摘要名称在全角20个字以内。"));
}

// A failed read is returned as it is and leaves the list untouched. Signals are blocked so that
// filling the list does not trigger listTextChanged.
Result InpTekiyouTouroku::fillLists(const QString& procedure) {
  std::vector<Description> descriptions;
  if (Result r = ReadWorkDescriptions(Run().CurrentCID, descriptions, procedure); !r) return r;
  QSignalBlocker block(cmbTekiyou);
  cmbTekiyou->clear();
  for (const Description& d : descriptions) {
    cmbTekiyou->addItem(d.tename, d.tekino.toInt());
    cmbTekiyou->setItemData(cmbTekiyou->count() - 1, d.tekino, kTekinoRole);
  }
  emptyList();
  return Result();
}

void InpTekiyouTouroku::emptyList() {
  // The blocker keeps the clearing from reaching listTextChanged and emptying the box.
  QSignalBlocker block(cmbTekiyou);
  cmbTekiyou->setCurrentIndex(-1);
  cmbTekiyou->clearEditText();
}

void InpTekiyouTouroku::setListLocked(bool locked) {
  listLocked_ = locked;
  // Only the edit line is made read-only; the drop-down can still change the text, which is why
  // listTextChanged empties it in this state.
  cmbTekiyou->lineEdit()->setReadOnly(locked);
}

// Only the searched text is trimmed, and it must equal an entry's text exactly; the first match
// wins.
int InpTekiyouTouroku::entryIndex(const QString& text) const {
  const QString wanted = TrimBlanks(text);
  for (int i = 0; i < cmbTekiyou->count(); ++i)
    if (cmbTekiyou->itemText(i) == wanted) return i;
  return -1;
}

bool InpTekiyouTouroku::mfInList(const QString& text) const { return entryIndex(text) >= 0; }

QString InpTekiyouTouroku::msNewTekino() const {
  QList<int> used;
  // The used numbers come from the integer tags, which are passed to SmallestFreeNumber.
  for (int i = 0; i < cmbTekiyou->count(); ++i) used << cmbTekiyou->itemData(i, kTagRole).toInt();
  return SmallestFreeNumber(used);
}

void InpTekiyouTouroku::listTextChanged(const QString& text) {
  if (listLocked_) {
    // Register mode: an entry reached through the drop-down or the arrow
    // keys is not taken.
    if (!text.isEmpty()) emptyList();
    return;
  }
  // Any non-blank typing first clears the box, so the box holds a text only while the list text
  // names an existing entry.
  if (!TrimBlanks(text).isEmpty()) txtTekiyou->clear();
  if (mfInList(text)) {
    txtTekiyou->setText(text);
    if (mode() == EditMode::Modify) txtTekiyou->setEnabled(true);
  }
}

void InpTekiyouTouroku::entryChosen() {
  if (listLocked_) return;
  const QString chosen = cmbTekiyou->currentText();
  // In modify mode, picking a non-blank entry enables the box for editing; its text is copied in
  // either way.
  if (mode() == EditMode::Modify && !TrimBlanks(chosen).isEmpty()) txtTekiyou->setEnabled(true);
  txtTekiyou->setText(chosen);
}

void InpTekiyouTouroku::msClearInput() {
  txtTekiyou->clear();
  emptyList();
  // Register mode enables the box and locks the list. Modify and delete keep the box disabled
  // until an entry is picked. The list is disabled when it has no entries.
  const bool registering = mode() == EditMode::Register;
  txtTekiyou->setEnabled(registering);
  setListLocked(registering);
  cmbTekiyou->setEnabled(cmbTekiyou->count() > 0);
  msSetFocus();
}

void InpTekiyouTouroku::msSetFocus() {
  // The focus goes to the box if it can take input, otherwise to the list, and otherwise to the
  // current mode's option button.
  if (mode() == EditMode::Register || txtTekiyou->isEnabled()) {
    txtTekiyou->setFocus(Qt::OtherFocusReason);
  } else if (cmbTekiyou->isEnabled()) {
    cmbTekiyou->setFocus(Qt::OtherFocusReason);
  } else {
    (mode() == EditMode::Modify ? optTeisei : optDelete)->setFocus(Qt::OtherFocusReason);
  }
}

bool InpTekiyouTouroku::mfTekiyouChk() {
  if (!TrimBlanks(txtTekiyou->text()).isEmpty()) return true;
  Refuse();
  return false;
}

bool InpTekiyouTouroku::mfSelectChk() {
  const QString listText = cmbTekiyou->currentText();
  bool ok = !TrimBlanks(listText).isEmpty() && mfInList(listText);
  // In delete mode the box must still hold exactly the picked entry's text, so an entry edited in
  // the box is not deleted.
  if (ok && mode() == EditMode::Delete) ok = listText == txtTekiyou->text();
  if (!ok) Refuse();
  return ok;
}

bool InpTekiyouTouroku::mfInputChk() {
  if (!mfTekiyouChk()) return false;
  if (mode() != EditMode::Register && !mfSelectChk()) return false;
  // A text the set already has is refused: texts are unique within a set.
  if (mode() != EditMode::Delete && mfInList(txtTekiyou->text())) {
    Refuse();
    return false;
  }
  return true;
}

void InpTekiyouTouroku::cmdTouroku_Click() {
  if (!mfInputChk()) return;
  const QString procedure = QStringLiteral("cmdTouroku_Click");
  // Stored as the writer stores it (blanks at both ends removed), so that the
  // entry and the row hold the same text and the uniqueness check sees it.
  const QString boxText = TrimBlanks(txtTekiyou->text());
  if (mode() == EditMode::Register) {
    // The number is taken before the entry is added, and the entry keeps it both as an integer tag
    // and as a string.
    const QString number = msNewTekino();
    // The writer's failure is shown; the list and the inputs stay.
    if (!ui::ShowResult(RegisterWorkDescription(Run().CurrentCID, {number, boxText}, procedure))) return;
    {
      QSignalBlocker block(cmbTekiyou);
      cmbTekiyou->addItem(boxText, number.toInt());
      cmbTekiyou->setItemData(cmbTekiyou->count() - 1, number, kTekinoRole);
    }
    msClearInput();
    return;
  }
  // The entry is found again from the list text; the writer is called with its number string, not
  // its position.
  const int index = entryIndex(cmbTekiyou->currentText());
  if (index < 0) return;  // mfSelectChk has found it
  const QString tekino = cmbTekiyou->itemData(index, kTekinoRole).toString();
  const Result r = mode() == EditMode::Modify ? ModifyWorkDescription(Run().CurrentCID, {tekino, boxText}, procedure)
                                              : DeleteWorkDescription(Run().CurrentCID, tekino, procedure);
  if (!ui::ShowResult(r)) return;
  {
    // Signals are blocked so that renaming or removing the entry does not refill the box before
    // msClearInput resets it.
    QSignalBlocker block(cmbTekiyou);
    if (mode() == EditMode::Modify) cmbTekiyou->setItemText(index, boxText);
    else cmbTekiyou->removeItem(index);
  }
  msClearInput();
}

}  // namespace quilbo::master
