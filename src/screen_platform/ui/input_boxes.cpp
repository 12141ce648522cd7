/*
 * Provides input controls that count text in bytes (1 for a character below 0x80, 2 for any other,
 * a surrogate pair being one character), keep text to characters ToGbk can map, and enter amounts
 * as Money and dates through a mask. ByteLimitedEdit wraps each user-driven change between
 * beginUserEdit and endUserEdit on its validator; a refused change is rejected whole and its
 * reason shown once afterwards, while text set by code is trimmed to the limit without a word.
 * NumberBox and DateBox show editable text while focused and formatted text otherwise, and use
 * updating_ to guard their own setText calls. On a real focus loss they settle the typed text
 * before lostFocus is emitted, then report any refusal and take the focus back after Tab; popups
 * and window switches emit neither gotFocus nor lostFocus.
 */
#include "screen_platform/ui/input_boxes.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "platform/text/dates.h"
#include "platform/text/gbk.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::ui {

namespace {
// Example: "A汉" counts 1 + 2 = 3 bytes.
int CharBytes(char32_t c) { return c < 0x80 ? 1 : 2; }

// Only the ASCII digits 0 to 9 count as digits; the return after the switch covers values outside
// the enum.
bool Accepts(CharFilter filter, QChar c) {
  const char16_t u = c.unicode();
  const bool digit = u >= u'0' && u <= u'9';
  switch (filter) {
    case CharFilter::Any: return true;
    case CharFilter::Digits: return digit;
    case CharFilter::DigitsAndSymbols:
      return digit || u == u' ' || u == u'+' || u == u'-' || u == u',' || u == u'.' || u == u'(' || u == u')' ||
             u == u'/';
  }
  return true;
}

// Start of the character that ends just before index `end` (a surrogate pair
// is one character).
qsizetype CharStartBefore(const QString& s, qsizetype end) {
  qsizetype at = end - 1;
  if (at > 0 && s[at].isLowSurrogate() && s[at - 1].isHighSurrogate()) --at;
  return at;
}

// These are the C0 codes, DEL and the C1 range.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

int ControlCount(const QString& s) {
  return static_cast<int>(std::count_if(s.begin(), s.end(), [](QChar c) { return IsControl(c.unicode()); }));
}

// Focus that leaves only for a moment (a popup, another window) keeps the
// box in its editing state.
bool Transient(Qt::FocusReason r) { return r == Qt::PopupFocusReason || r == Qt::ActiveWindowFocusReason; }

// A box left by Tab or Shift+Tab with a text it refused takes the focus
// back, so that the text can be corrected at once.
void FocusBackForCorrection(QWidget* box, Qt::FocusReason reason) {
  // Leaving by any other means, such as a click elsewhere, keeps the focus where the user put it.
  // The zero-delay timer waits until the focus change has finished, and because box is its context
  // it is dropped if the box is deleted first.
  if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return;
  QTimer::singleShot(0, box, [box] {
    if (box->isVisible() && box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
  });
}

constexpr const char* kDateMask = "0000/00/00;_";
}  // namespace

// Counting by code point makes a surrogate pair one character of 2 bytes.
int TextByteLength(QStringView text) {
  int n = 0;
  for (char32_t c : text.toUcs4()) n += CharBytes(c);
  return n;
}

// A limit of 0 or less means no limit. The text is cut before the first character that would pass
// the limit, and a pair is never split. Example: "ab汉" with 3 bytes gives "ab", because 汉 would
// make 4.
QString TruncateToBytes(const QString& text, int maxBytes) {
  if (maxBytes <= 0) return text;
  int bytes = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    int b = len == 2 ? 2 : CharBytes(text[i].unicode());
    if (bytes + b > maxBytes) break;
    bytes += b;
    i += len;
  }
  return text.left(i);
}

// Returns an empty string for acceptable text. The checks run in order (new control characters,
// newly added unmappable characters, length), and each compares with before, so text that already
// broke a rule is refused only if the edit makes it worse. Example: with a limit of 10 and before
// at 12 bytes, an edit to 11 bytes is accepted.
QString TextRefusal(const QString& text, int maxBytes, const QString& before) {
  if (ControlCount(text) > ControlCount(before))
    return QStringLiteral("输入的文字中有控制字符（换行、制表符等），不能输入。");
  QString unmappable;
  text::ToGbk(text, &unmappable);
  if (!unmappable.isEmpty()) {
    QString known;
    // Characters ToGbk reports for the old text are already there, so they do not refuse the edit.
    if (!before.isEmpty()) text::ToGbk(before, &known);
    QString fresh;
    for (qsizetype i = 0; i < unmappable.size();) {
      // The walk steps by character, so a surrogate pair is compared as one.
      const qsizetype len = unmappable[i].isHighSurrogate() && i + 1 < unmappable.size() ? 2 : 1;
      const QStringView ch = QStringView(unmappable).mid(i, len);
      if (!known.contains(ch)) fresh += ch;
      i += len;
    }
    if (!fresh.isEmpty())
      return QStringLiteral("“%1”不能输入：这个字符无法保存到备份文件中（只能使用GBK字符）。").arg(fresh);
  }
  if (maxBytes > 0) {
    const int bytes = TextByteLength(text);
    if (bytes > maxBytes && bytes > TextByteLength(before))
      return QStringLiteral("输入的文字太长：这里最多可以输入%1个字节（一个汉字算2个字节）。").arg(maxBytes);
  }
  return {};
}

// A read-only box takes the window colour as its base so it looks like the background; an editable
// one gets the normal base colour back.
void ShowReadOnlyLook(QLineEdit* box) {
  QPalette p = box->palette();
  const QPalette app = QApplication::palette(box);
  p.setBrush(QPalette::Base, box->isReadOnly() ? app.brush(QPalette::Window) : app.brush(QPalette::Base));
  box->setPalette(p);
}

// ---------------------------------------------------------------- validators

ByteLimitValidator::ByteLimitValidator(int maxBytes, CharFilter filter, QObject* parent)
    : QValidator(parent), maxBytes_(maxBytes), filter_(filter) {}

// Characters refused by the filter are stripped first, and the cursor moves back once for each one
// removed before it. Example: "1a2" at position 3 with Digits becomes "12" at position 2.
QValidator::State ByteLimitValidator::validate(QString& input, int& pos) const {
  if (filter_ != CharFilter::Any) {
    QString kept;
    int newPos = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
      if (Accepts(filter_, input[i]))
        kept.append(input[i]);
      else if (i < pos)
        --newPos;
    }
    if (kept.size() != input.size()) {
      input = kept;
      pos = newPos;
    }
  }
  // Invalid makes QLineEdit reject the whole edit, keeping the previous text; the reason waits in
  // refusal_.
  if (userEdit_) {
    refusal_ = TextRefusal(input, maxBytes_, before_);
    return refusal_.isEmpty() ? Acceptable : Invalid;
  }
  // Text set by code is shortened one character at a time, starting just before the cursor, or
  // from the end when the cursor is at 0. Example: a limit of 4 with "abcdef" at position 6
  // removes f and then e, leaving "abcd".
  if (maxBytes_ > 0) {
    while (TextByteLength(input) > maxBytes_) {
      if (pos > 0) {
        qsizetype at = CharStartBefore(input, pos);
        input.remove(at, pos - at);
        pos = static_cast<int>(at);
      } else {
        input.truncate(CharStartBefore(input, input.size()));
      }
    }
  }
  if (pos > input.size()) pos = static_cast<int>(input.size());
  return Acceptable;
}

// before_ is the text from before the change, against which TextRefusal measures it; clearing
// refusal_ keeps an earlier reason from being shown again.
void ByteLimitValidator::beginUserEdit(const QString& before) {
  userEdit_ = true;
  before_ = before;
  refusal_.clear();
}

QString ByteLimitValidator::takeRefusal() {
  QString r = refusal_;
  refusal_.clear();
  return r;
}

// Empty text sets empty with no value and no refusal. The shape allows a sign, either correctly
// grouped thousands or plain digits, and an optional fraction. Example: "1,234.5" passes but
// "12,34" does not. The digit check refuses ".", "-" and the like, which the shape alone allows.
TypedNumber ReadTypedNumber(const QString& text, int decimals, Money min, Money max, const QString& what) {
  TypedNumber out;
  const QString s = text.trimmed();
  if (s.isEmpty()) {
    out.empty = true;
    return out;
  }
  static const QRegularExpression shape(QStringLiteral("^[+-]?(\\d{1,3}(,\\d{3})+|\\d*)(\\.(\\d*))?$"));
  const QRegularExpressionMatch m = shape.match(s);
  bool digit = false;
  for (QChar c : s) digit = digit || c.isDigit();
  if (!m.hasMatch() || !digit) {
    out.refusal = QStringLiteral("请输入正确的%1。").arg(what);
    return out;
  }
  const QString range = QStringLiteral("%1超出可输入的范围（%2 ～ %3）。")
                            .arg(what, min.format(decimals, true), max.format(decimals, true));
  // A parse failure gets the range message too. The range is checked before the decimals, so an
  // amount outside the range is reported as such whatever its fraction.
  const std::optional<Money> v = Money::parse(s);
  if (!v || *v < min || *v > max) {
    out.refusal = range;
    return out;
  }
  // Capture 4 holds the fraction digits. Example: with 2 decimals, "1.234" has 3 and is refused.
  if (m.captured(4).size() > decimals) {
    out.refusal = decimals == 0 ? QStringLiteral("请输入整数。")
                                : QStringLiteral("小数部分最多输入%1位。").arg(decimals);
    return out;
  }
  out.value = v;
  return out;
}

// ---------------------------------------------------------------- text box

ByteLimitedEdit::ByteLimitedEdit(QWidget* parent) : ByteLimitedEdit(0, CharFilter::Any, parent) {}

// The validator is parented to the box, so it is deleted with it.
ByteLimitedEdit::ByteLimitedEdit(int maxBytes, CharFilter filter, QWidget* parent)
    : QLineEdit(parent), validator_(new ByteLimitValidator(maxBytes, filter, this)) {
  setValidator(validator_);
}

void ByteLimitedEdit::setMaxBytes(int maxBytes) {
  validator_->setMaxBytes(maxBytes);
  // Lowering the limit cuts existing text from its end, with no message.
  if (maxBytes > 0 && TextByteLength(text()) > maxBytes) setText(TruncateToBytes(text(), maxBytes));
}

// The current text is run through validate() with the cursor at its end, so characters the new
// filter refuses are removed from it.
void ByteLimitedEdit::setCharFilter(CharFilter filter) {
  validator_->setFilter(filter);
  QString t = text();
  int pos = static_cast<int>(t.size());
  validator_->validate(t, pos);
  if (t != text()) setText(t);
}

// The user's change goes through the validator as a user edit; a refused
// one leaves the text as it was and is told once the change is over.
template <typename F>
void ByteLimitedEdit::userEdit(F&& edit) {
  // The text before the change is handed over first so that TextRefusal compares against it.
  validator_->beginUserEdit(text());
  edit();
  validator_->endUserEdit();
  const QString refusal = validator_->takeRefusal();
  if (!refusal.isEmpty()) ShowMessage(refusal);
}

void ByteLimitedEdit::keyPressEvent(QKeyEvent* e) {
  userEdit([&] { QLineEdit::keyPressEvent(e); });
}

void ByteLimitedEdit::inputMethodEvent(QInputMethodEvent* e) {
  userEdit([&] { QLineEdit::inputMethodEvent(e); });
}

void ByteLimitedEdit::mouseReleaseEvent(QMouseEvent* e) {
  // The middle button pastes the selection.
  userEdit([&] { QLineEdit::mouseReleaseEvent(e); });
}

void ByteLimitedEdit::dropEvent(QDropEvent* e) {
  userEdit([&] { QLineEdit::dropEvent(e); });
}

// popup() does not block, so the edit happens later; the user edit is closed on destroyed, which
// WA_DeleteOnClose brings after the menu closes.
void ByteLimitedEdit::contextMenuEvent(QContextMenuEvent* e) {
  // The menu's paste, undo and delete act after the menu has closed, before
  // it is deleted.
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  validator_->beginUserEdit(text());
  connect(menu, &QObject::destroyed, this, [this] {
    validator_->endUserEdit();
    const QString refusal = validator_->takeRefusal();
    if (!refusal.isEmpty()) ShowMessage(refusal);
  });
  menu->popup(e->globalPos());
}

void ByteLimitedEdit::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  if (e->type() == QEvent::ReadOnlyChange) ShowReadOnlyLook(this);
}

void ByteLimitedEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (!Transient(e->reason())) emit gotFocus();
}

void ByteLimitedEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  if (!Transient(e->reason())) emit lostFocus();
}

// ---------------------------------------------------------------- number box

NumberBox::NumberBox(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!updating_) takeText(t);
  });
  showValue();
}

// The value is rounded to whole units before its raw form is divided by the scale.
std::int64_t NumberBox::intValue() const { return value_.rounded(0).raw() / Money::kScale; }

// entryValue_ moves too, so text typed later and refused falls back to this value; valueChanged is
// emitted only when the value differs.
void NumberBox::setValue(Money v) {
  const bool changed = v != value_;
  value_ = v;
  entryValue_ = v;
  showValue();
  if (changed) emit valueChanged(value_);
}

void NumberBox::setRange(Money min, Money max) {
  min_ = min;
  max_ = max;
}

void NumberBox::setDecimals(int decimals) {
  // The number of decimals is kept between 0 and 4.
  decimals_ = std::clamp(decimals, 0, 4);
  showValue();
}

void NumberBox::setThousandsSeparators(bool on) {
  thousands_ = on;
  showValue();
}

NumberBox* MakeRateBox(QWidget* parent) {
  auto* box = new NumberBox(parent);
  box->setObjectName(QStringLiteral("numRate"));
  box->setValueName(QStringLiteral("汇率"));
  box->setDecimals(4);
  box->setThousandsSeparators(true);
  box->setRange(Money(), kRateLimit);
  return box;
}

// While the box is focused and editable it shows value_.format(decimals_, false); otherwise it
// shows formattedText(). updating_ stops the textChanged handler from reading this text back.
void NumberBox::showValue() {
  updating_ = true;
  editing_ = hasFocus() && !isReadOnly();
  setText(editing_ ? value_.format(decimals_, false) : formattedText());
  updating_ = false;
}

TypedNumber NumberBox::typed() const { return ReadTypedNumber(text(), decimals_, min_, max_, valueName_); }

// Empty text means zero, and refused text means the value the box held on entry. Example: a box
// entered at 5 in which "abc" is typed goes back to 5, emitting valueChanged only if it had moved.
void NumberBox::takeText(const QString&) {
  // A text the box would refuse stands for no change yet.
  const TypedNumber t = typed();
  const Money v = !t.refusal.isEmpty() ? entryValue_ : t.empty ? Money() : *t.value;
  if (v != value_) {
    value_ = v;
    emit valueChanged(value_);
  }
}

void NumberBox::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  if (e->type() == QEvent::ReadOnlyChange) ShowReadOnlyLook(this);
}

void NumberBox::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // When the box is already editing, as after a popup took the focus briefly, entryValue_ and the
  // selection are left as they are.
  if (!isReadOnly() && !editing_) {
    entryValue_ = value_;
    showValue();
    selectAll();
  }
  if (!Transient(e->reason())) emit gotFocus();
}

void NumberBox::focusOutEvent(QFocusEvent* e) {
  // Settle and reformat first, so that whoever listens to the focus leaving
  // sees the value as it will stay.
  QString refusal;
  // A brief focus loss keeps the editing text and state.
  if (!Transient(e->reason())) {
    if (editing_) {
      const TypedNumber t = typed();
      refusal = t.refusal;
      // The refusal is read before takeText, which turns refused text into entryValue_.
      takeText(text());
      // The settled value becomes the entry value for the next time the box is entered.
      entryValue_ = value_;
    }
    updating_ = true;
    editing_ = false;
    setText(formattedText());
    updating_ = false;
  }
  QLineEdit::focusOutEvent(e);
  if (Transient(e->reason())) return;
  // The message comes after the base focusOutEvent so the focus change is finished before a box
  // opens.
  if (!refusal.isEmpty()) {
    ShowMessage(refusal);
    FocusBackForCorrection(this, e->reason());
  }
  emit lostFocus();
}

// ---------------------------------------------------------------- date box

DateBox::DateBox(QWidget* parent) : QLineEdit(parent) {
  // textEdited comes only from the user, so text set by code never commits a date here.
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (!updating_) takeTyped();
  });
}

QString DateBox::dateText() const { return date_ ? dates::ToText(*date_) : QString(); }

void DateBox::setDate(std::optional<QDate> d) {
  // An invalid date is stored as no date.
  if (d && !d->isValid()) d.reset();
  // Clearing the refused text makes showDate() display the new date.
  refusedText_.clear();
  commit(d);
  showDate();
}

// Accepts four, two and two digits, either run together or separated by / or -. Blank text clears
// the date; other text returns false and leaves the box unchanged.
bool DateBox::setDateText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    setDate(std::nullopt);
    return true;
  }
  static const QRegularExpression shape(QStringLiteral("^(\\d{4})[/-]?(\\d{2})[/-]?(\\d{2})$"));
  const QRegularExpressionMatch m = shape.match(t);
  if (!m.hasMatch()) return false;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return false;
  setDate(d);
  return true;
}

// The mask is on only while the box is focused and editable, so an idle box shows the plain date,
// or nothing, with no blanks.
void DateBox::showDate() {
  updating_ = true;
  if (hasFocus() && !isReadOnly()) {
    if (inputMask().isEmpty()) setInputMask(QString::fromLatin1(kDateMask));
  } else if (!inputMask().isEmpty()) {
    setInputMask(QString());
  }
  setText(refusedText_.isEmpty() ? dateText() : refusedText_);
  updating_ = false;
}

// There are three outcomes: an empty outer optional means not a date, an empty inner one means no
// date (no digits at all), and otherwise a valid date. Mask separators and blanks are skipped, so
// a partly filled mask is not a date.
std::optional<std::optional<QDate>> DateBox::typed() const {
  QString digits;
  for (QChar c : text())
    if (c >= u'0' && c <= u'9') digits.append(c);
  if (digits.isEmpty()) return std::optional<QDate>();
  if (digits.size() == 8) {
    const QDate d(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
    if (d.isValid()) return std::optional<QDate>(d);
  }
  return std::nullopt;  // not a date
}

void DateBox::takeTyped() {
  // While the user is still typing, text that is not a date leaves date_ unchanged.
  if (auto d = typed()) commit(*d);
}

// dateChanged is emitted only when the date really differs.
void DateBox::commit(std::optional<QDate> d) {
  if (d == date_) return;
  date_ = d;
  emit dateChanged();
}

void DateBox::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  if (e->type() == QEvent::ReadOnlyChange) ShowReadOnlyLook(this);
}

void DateBox::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // An empty mask shows the box was not already editing, so the entry date is noted only on a real
  // entry.
  if (!isReadOnly() && inputMask().isEmpty()) {
    entryDate_ = date_;
    showDate();
    if (refusedText_.isEmpty()) {
      setCursorPosition(0);
      selectAll();
    } else {
      // A refused text comes back to be corrected where it went wrong: at
      // its first blank, or at its end.
      const qsizetype blank = displayText().indexOf(u'_');
      setCursorPosition(static_cast<int>(blank >= 0 ? blank : displayText().size()));
    }
  }
  if (!Transient(e->reason())) emit gotFocus();
}

// A click past the first blank moves the cursor back to it so digits fill in order; a selection is
// left alone.
void DateBox::cursorToFirstBlank() {
  if (inputMask().isEmpty() || hasSelectedText()) return;
  const qsizetype blank = displayText().indexOf(u'_');
  if (blank >= 0 && cursorPosition() > blank) setCursorPosition(static_cast<int>(blank));
}

void DateBox::mousePressEvent(QMouseEvent* e) {
  QLineEdit::mousePressEvent(e);
  cursorToFirstBlank();
}

void DateBox::mouseReleaseEvent(QMouseEvent* e) {
  QLineEdit::mouseReleaseEvent(e);
  cursorToFirstBlank();
}

void DateBox::focusOutEvent(QFocusEvent* e) {
  // The reason is kept for every focus loss, brief ones included.
  lostFocusReason_ = e->reason();
  // Settle the typed text (a refused one stays shown, and the box holds the
  // date it held when it was entered) before anyone listening to the focus
  // leaving reads the box.
  const bool settled = !Transient(e->reason()) && !inputMask().isEmpty();
  if (settled) {
    const auto d = typed();
    // Refused text is kept to be shown again on return, and the date goes back to the one held on
    // entry.
    refusedText_ = d ? QString() : displayText();
    commit(d ? *d : entryDate_);
    showDate();
  }
  QLineEdit::focusOutEvent(e);
  if (Transient(e->reason())) return;
  if (settled && !refusedText_.isEmpty()) {
    ShowMessage(refusalMessage_);
    FocusBackForCorrection(this, e->reason());
  }
  emit lostFocus();
}

}  // namespace quilbo::ui
