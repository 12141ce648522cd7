/*
 * Provides the line-edit boxes for text, amounts and dates, with the validators and checks behind
 * them. Text length is counted in bytes, one for an ASCII character and two for any other, and
 * ByteLimitValidator cuts input to that count as it is typed. NumberTextValidator screens amounts
 * keystroke by keystroke, NumberBox turns the text into a Money value on every change, and
 * ReadTypedNumber judges the final text with a message for the user. DateBox shows a 'yyyy/mm/dd'
 * mask only while being edited and settles the typed digits into a date when focus leaves. The
 * boxes signal focus changes except those caused by popups or window switches.
 */
#include "platform/ui/InputBoxes.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <algorithm>

#include "platform/text/dates.h"

namespace quilbo::ui {

namespace {
// A surrogate pair arrives here as one code point above 0xFFFF, so it counts two, like any other
// non-ASCII character.
int CharBytes(char32_t c) { return c < 0x80 ? 1 : 2; }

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
  // Reached only for a value outside the enum's cases; such a filter lets every character through.
  return true;
}

// Start of the character that ends just before index `end` (a surrogate pair
// is one character).
qsizetype CharStartBefore(const QString& s, qsizetype end) {
  qsizetype at = end - 1;
  // The at > 0 test keeps the look-back inside the string; end must be at least 1.
  if (at > 0 && s[at].isLowSurrogate() && s[at - 1].isHighSurrogate()) --at;
  return at;
}

// Focus that leaves only for a moment (a popup, another window) keeps the
// box in its editing state.
bool Transient(Qt::FocusReason r) { return r == Qt::PopupFocusReason || r == Qt::ActiveWindowFocusReason; }

// In the mask each 0 is a digit slot that may stay empty and _ is shown for an empty slot;
// cursorToFirstBlank searches the displayed text for that character.
constexpr const char* kDateMask = "0000/00/00;_";
}  // namespace

int TextByteLength(QStringView text) {
  int n = 0;
  // Example: 'ab中' counts 1 + 1 + 2 = 4 bytes.
  for (char32_t c : text.toUcs4()) n += CharBytes(c);
  return n;
}

QString TruncateToBytes(const QString& text, int maxBytes) {
  // A limit of zero or less means no limit, so the text comes back whole.
  if (maxBytes <= 0) return text;
  int bytes = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    int b = len == 2 ? 2 : CharBytes(text[i].unicode());
    // The loop stops before the first character that would cross the limit: 'ab中d' with 3 bytes
    // keeps 'ab' and never half a character.
    if (bytes + b > maxBytes) break;
    bytes += b;
    i += len;
  }
  return text.left(i);
}

// ---------------------------------------------------------------- validators

ByteLimitValidator::ByteLimitValidator(int maxBytes, CharFilter filter, QObject* parent)
    : QValidator(parent), maxBytes_(maxBytes), filter_(filter) {}

QValidator::State ByteLimitValidator::validate(QString& input, int& pos) const {
  if (filter_ != CharFilter::Any) {
    QString kept;
    int newPos = pos;
    // Each refused character before the cursor moves the cursor back by one, so it stays after the
    // same kept character.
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
  if (maxBytes_ > 0) {
    // Over the limit, characters are removed one at a time just before the cursor, which drops
    // what was typed or pasted last. Pasting 中中中 into an empty box limited to 4 bytes removes the
    // third, leaving 中中 with the cursor at 2. With the cursor at 0, the last character goes
    // instead.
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
  // Input is always made to fit rather than refused, so no keystroke is rejected outright.
  return Acceptable;
}

NumberTextValidator::NumberTextValidator(int decimals, Money min, Money max, QObject* parent)
    : QValidator(parent), decimals_(decimals), min_(min), max_(max) {}

void NumberTextValidator::setFormat(int decimals, Money min, Money max) {
  decimals_ = decimals;
  min_ = min;
  max_ = max;
}

QValidator::State NumberTextValidator::validate(QString& input, int&) const {
  static const QRegularExpression shape(QStringLiteral("^\\s*[+-]?[0-9,]*(\\.[0-9]*)?\\s*$"));
  // The pattern accepts partial numbers such as '-', '1,' or '12.' so that typing can go on;
  // letters or a second point make the text Invalid.
  if (!shape.match(input).hasMatch()) return Invalid;
  const QString s = input.trimmed();
  // A minus sign is refused outright when the range has no negative values.
  if (s.startsWith(u'-') && !min_.isNegative()) return Invalid;
  const qsizetype point = s.indexOf(u'.');
  // Too many decimals, or any point when the box takes whole numbers, is refused as typed: with 2
  // decimals, '1.234' is Invalid.
  if (point >= 0 && (decimals_ <= 0 || s.size() - point - 1 > decimals_)) return Invalid;
  bool digit = false;
  for (QChar c : s) digit = digit || c.isDigit();
  // Text with no digit yet, such as '', '-' or '.', may still become a number, so it is
  // Intermediate.
  if (!digit) return Intermediate;
  const std::optional<Money> v = Money::parse(s);
  // parse can still refuse what the pattern let through, such as ',5', where the comma comes
  // before any digit.
  if (!v) return Invalid;
  // Further digits only move a value away from zero: beyond the range on
  // its own side of zero it cannot come back.
  if (*v > max_) return v->isNegative() ? Intermediate : Invalid;
  // With max 100, '150' is Invalid and, with min -100, '-150' is Invalid. For a range of -200 to
  // -50, '-5' is Intermediate, because '-55' may follow.
  if (*v < min_) return v->isNegative() ? Invalid : Intermediate;
  return Acceptable;
}

TypedNumber ReadTypedNumber(const QString& text, int decimals, Money min, Money max) {
  TypedNumber out;
  const QString s = text.trimmed();
  if (s.isEmpty()) {
    out.empty = true;
    return out;
  }
  // Stricter than the validator: commas must split full three-digit groups, so '1,234' passes and
  // '12,34' or '1234,5' is refused. Group 4 holds the typed decimals.
  static const QRegularExpression shape(QStringLiteral("^[+-]?(\\d{1,3}(,\\d{3})+|\\d*)(\\.(\\d*))?$"));
  const QRegularExpressionMatch m = shape.match(s);
  bool digit = false;
  for (QChar c : s) digit = digit || c.isDigit();
  if (!m.hasMatch() || !digit) {
    out.refusal = QStringLiteral("请输入正确的金额。");
    return out;
  }
  const QString range = QStringLiteral("金额超出可输入的范围（%1 ～ %2）。")
                            .arg(min.format(decimals, true), max.format(decimals, true));
  const std::optional<Money> v = Money::parse(s);
  // The range is checked before the number of decimals, so an out-of-range value gets the range
  // message even when it also has too many decimals.
  if (!v || *v < min || *v > max) {
    out.refusal = range;
    return out;
  }
  // The typed digits decide, not the value: '1.230' with 2 decimals is refused though it equals
  // 1.23.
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

ByteLimitedEdit::ByteLimitedEdit(int maxBytes, CharFilter filter, QWidget* parent)
    : QLineEdit(parent), validator_(new ByteLimitValidator(maxBytes, filter, this)) {
  setValidator(validator_);
}

void ByteLimitedEdit::setMaxBytes(int maxBytes) {
  validator_->setMaxBytes(maxBytes);
  // The validator acts only on edits, so text already in the box is cut here.
  if (maxBytes > 0 && TextByteLength(text()) > maxBytes) setText(TruncateToBytes(text(), maxBytes));
}

void ByteLimitedEdit::setCharFilter(CharFilter filter) {
  validator_->setFilter(filter);
  QString t = text();
  int pos = static_cast<int>(t.size());
  // Runs the new filter over the present text with the cursor at its end, and writes back only
  // when something was removed.
  validator_->validate(t, pos);
  if (t != text()) setText(t);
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

NumberBox::NumberBox(QWidget* parent)
    : QLineEdit(parent), validator_(new NumberTextValidator(0, Money(), Money(), this)) {
  // The validator is built with placeholder limits and is then given the box's own decimals and
  // range.
  validator_->setFormat(decimals_, min_, max_);
  setValidator(validator_);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    // updating_ is set while the box writes its own text, so formatting is never read back as user
    // input.
    if (!updating_) takeText(t);
  });
  showValue();
}

// The value is rounded half to even before the fraction is dropped: 2.5 gives 2 and 3.5 gives 4.
std::int64_t NumberBox::intValue() const { return value_.rounded(0).raw() / Money::kScale; }

void NumberBox::setValue(Money v) {
  const bool changed = v != value_;
  value_ = v;
  showValue();
  // The text is always redrawn, but valueChanged fires only when the value differs.
  if (changed) emit valueChanged(value_);
}

void NumberBox::setRange(Money min, Money max) {
  min_ = min;
  max_ = max;
  // A new range leaves the present value and text alone; only later typing is checked against it.
  validator_->setFormat(decimals_, min_, max_);
}

void NumberBox::setDecimals(int decimals) {
  decimals_ = std::clamp(decimals, 0, 4);
  validator_->setFormat(decimals_, min_, max_);
  showValue();
}

void NumberBox::setThousandsSeparators(bool on) {
  thousands_ = on;
  showValue();
}

void NumberBox::showValue() {
  updating_ = true;
  editing_ = hasFocus() && !isReadOnly();
  // While being edited the box shows plain digits without separators, so the user edits exactly
  // what parse reads back.
  setText(editing_ ? value_.format(decimals_, false) : formattedText());
  updating_ = false;
}

void NumberBox::takeText(const QString& text) {
  const QString s = text.trimmed();
  bool digit = false;
  for (QChar c : s) digit = digit || c.isDigit();
  Money v;
  // A text with no digit at all, such as an emptied box, sets the value to zero.
  if (digit) {
    std::optional<Money> parsed = Money::parse(s);
    // Unparsable or out-of-range text leaves the last accepted value in place.
    if (!parsed) return;
    // Rounded half to even to the box's decimals: '1.235' with 2 decimals becomes 1.24.
    v = parsed->rounded(decimals_);
    if (v < min_ || v > max_) return;
  }
  if (v != value_) {
    value_ = v;
    emit valueChanged(value_);
  }
}

void NumberBox::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // Coming back from a popup finds editing_ still set, so the text and selection are kept.
  // Otherwise the plain form is shown and all of it selected, so typing replaces it.
  if (!isReadOnly() && !editing_) {
    showValue();
    selectAll();
  }
  if (!Transient(e->reason())) emit gotFocus();
}

void NumberBox::focusOutEvent(QFocusEvent* e) {
  // Reformat first, so that whoever listens to the focus leaving sees the
  // value as it will stay.
  if (!Transient(e->reason())) {
    updating_ = true;
    editing_ = false;
    // updating_ keeps this formatted text from being parsed back into the value.
    setText(formattedText());
    updating_ = false;
  }
  QLineEdit::focusOutEvent(e);
  if (!Transient(e->reason())) emit lostFocus();
}

// ---------------------------------------------------------------- date box

DateBox::DateBox(QWidget* parent) : QLineEdit(parent) {
  // textEdited fires only for user edits and not for setText, so the box's own redrawing never
  // commits a date.
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (!updating_) takeTyped();
  });
}

QString DateBox::dateText() const { return date_ ? dates::ToText(*date_) : QString(); }

void DateBox::setDate(std::optional<QDate> d) {
  // An invalid QDate is stored as no date, so date_ holds either a valid date or nothing.
  if (d && !d->isValid()) d.reset();
  commit(d);
  showDate();
}

bool DateBox::setDateText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    setDate(std::nullopt);
    return true;
  }
  // Takes 20240405, 2024/04/05 or 2024-04-05. Anything else, or a day the calendar lacks, returns
  // false and leaves the box unchanged.
  static const QRegularExpression shape(QStringLiteral("^(\\d{4})[/-]?(\\d{2})[/-]?(\\d{2})$"));
  const QRegularExpressionMatch m = shape.match(t);
  if (!m.hasMatch()) return false;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return false;
  setDate(d);
  return true;
}

void DateBox::showDate() {
  updating_ = true;
  if (hasFocus() && !isReadOnly()) {
    // The mask is on only while the box is focused and editable; unfocused, the box shows the bare
    // date or nothing.
    if (inputMask().isEmpty()) setInputMask(QString::fromLatin1(kDateMask));
  } else if (!inputMask().isEmpty()) {
    setInputMask(QString());
  }
  setText(dateText());
  updating_ = false;
}

std::optional<std::optional<QDate>> DateBox::typed() const {
  QString digits;
  for (QChar c : text())
    if (c >= u'0' && c <= u'9') digits.append(c);
  // There are three outcomes. No digits is a deliberate blank, an empty inner value. Eight digits
  // forming a real date give that date. Anything else, partial or like 2024/02/30, gives the outer
  // nullopt.
  if (digits.isEmpty()) return std::optional<QDate>();
  if (digits.size() == 8) {
    const QDate d(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
    if (d.isValid()) return std::optional<QDate>(d);
  }
  return std::nullopt;  // not a date
}

void DateBox::takeTyped() {
  // While typing, only complete or cleared entries are committed; a partial one keeps the previous
  // date_ until focus leaves.
  if (auto d = typed()) commit(*d);
}

void DateBox::commit(std::optional<QDate> d) {
  // Setting the date it already holds emits nothing.
  if (d == date_) return;
  date_ = d;
  emit dateChanged();
}

void DateBox::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (!Transient(e->reason())) refusedText_.clear();
  if (!isReadOnly() && inputMask().isEmpty()) {
    // entryDate_ is what a refused entry falls back to when focus leaves. The empty-mask test
    // skips this step when focus returns from a popup with the mask still on, which keeps the
    // half-typed text.
    entryDate_ = date_;
    showDate();
    setCursorPosition(0);
    selectAll();
  }
  if (!Transient(e->reason())) emit gotFocus();
}

void DateBox::cursorToFirstBlank() {
  if (inputMask().isEmpty() || hasSelectedText()) return;
  const qsizetype blank = displayText().indexOf(u'_');
  // A click beyond the first empty slot puts the cursor on that slot, so digits fill in order:
  // clicking at the end of 2024/__/__ moves the cursor to 5.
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
  lostFocusReason_ = e->reason();
  // Settle the typed text (a refused one gives back the date the box held
  // when it was entered) before anyone listening to the focus leaving reads
  // the box.
  if (!Transient(e->reason()) && !inputMask().isEmpty()) {
    const auto d = typed();
    // A text that is not a date, such as 2024/02/3_, is kept in refusedText_ while the box goes
    // back to the date it held on entry; a valid or blank entry clears it.
    refusedText_ = d ? QString() : displayText();
    commit(d ? *d : entryDate_);
    showDate();
  }
  QLineEdit::focusOutEvent(e);
  if (!Transient(e->reason())) emit lostFocus();
}

}  // namespace quilbo::ui
