#pragma once
// The input boxes of the screens: text boxes limited in bytes (a character
// outside ASCII counts two, as the stored text columns count it), digits-only
// code boxes, number boxes holding an exact Money value, and date boxes that
// may hold no date. The validators are shared with the grid's cell editors.
#include <QDate>
#include <QLineEdit>
#include <QValidator>
#include <optional>

#include "platform/text/money.h"

namespace quilbo::ui {

// Length of a text in bytes: one per ASCII character, two per other character.
int TextByteLength(QStringView text);
// The longest start of text that fits into maxBytes (whole characters only).
QString TruncateToBytes(const QString& text, int maxBytes);

// A read-only box is shown as the screens' other display-only fields are:
// on the window's background, not the white of a field that takes typing.
// The boxes below follow their read-only state by themselves.
void ShowReadOnlyLook(QLineEdit* box);

// Which characters a text box accepts.
enum class CharFilter {
  Any,
  Digits,            // 0-9: code and order-number boxes
  DigitsAndSymbols,  // 0-9, blank and + - , . ( ) /: telephone and fax numbers
};

// Why a text cannot be stored as typed, or the empty text when it can: the
// record files of backups, month files and the exchange are GBK, so a
// control character (NUL, line breaks, tabs) or a character GBK does not
// have could never be backed up and restored; nor could a text longer than
// maxBytes (0: no limit). Characters and length already in `before` (the
// text the user started from) are not held against the new text, so a user
// can always shorten or correct what the program put there.
QString TextRefusal(const QString& text, int maxBytes, const QString& before = QString());

// Drops characters the filter refuses. A text the user types, pastes or
// drops (between beginUserEdit and endUserEdit) is refused whole when
// TextRefusal names a reason, which takeRefusal() then gives once; a text
// the program sets is cut to maxBytes instead.
class ByteLimitValidator : public QValidator {
 public:
  explicit ByteLimitValidator(int maxBytes, CharFilter filter = CharFilter::Any, QObject* parent = nullptr);
  State validate(QString& input, int& pos) const override;
  void setMaxBytes(int maxBytes) { maxBytes_ = maxBytes; }
  int maxBytes() const { return maxBytes_; }
  void setFilter(CharFilter filter) { filter_ = filter; }
  CharFilter filter() const { return filter_; }

  void beginUserEdit(const QString& before);
  void endUserEdit() { userEdit_ = false; }
  QString takeRefusal();

 private:
  int maxBytes_;
  CharFilter filter_;
  bool userEdit_ = false;
  QString before_;
  mutable QString refusal_;
};

// A number text as the user typed it, checked whole when it is finished:
// an optional sign, digits (thousands separators only between groups of
// three), at most `decimals` decimals, inside the range. The value is
// exactly what was typed; nothing is cut or rounded on the way.
struct TypedNumber {
  bool empty = false;          // blank: the cell or box is emptied
  std::optional<Money> value;  // the value, when taken
  QString refusal;             // why it is refused (a message), else empty
};
// `what` names the value in the refusal ("金额", "汇率").
TypedNumber ReadTypedNumber(const QString& text, int decimals, Money min, Money max,
                            const QString& what = QStringLiteral("金额"));

// Text box with a byte limit and an optional character filter. What the
// user types, pastes or drops that the box cannot take (TextRefusal) is
// refused whole, with a message saying why; the text stays as it was.
class ByteLimitedEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit ByteLimitedEdit(QWidget* parent = nullptr);
  ByteLimitedEdit(int maxBytes, CharFilter filter = CharFilter::Any, QWidget* parent = nullptr);

  // 0: no limit. A program setText() is cut to the limit as well.
  void setMaxBytes(int maxBytes);
  int maxBytes() const { return validator_->maxBytes(); }
  void setCharFilter(CharFilter filter);
  CharFilter charFilter() const { return validator_->filter(); }
  // Shorthand for the code and order-number boxes.
  void setDigitsOnly(bool on) { setCharFilter(on ? CharFilter::Digits : CharFilter::Any); }

 signals:
  // The focus came into the box, or left it (not counting a popup or a
  // switch to another window and back).
  void gotFocus();
  void lostFocus();

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // The user's ways of changing the text.
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  template <typename F>
  void userEdit(F&& edit);

  ByteLimitValidator* validator_;
};

// Number box: holds an exact Money value (never a floating-point number).
// Unfocused it shows the display format (fixed decimals, thousands
// separators when asked); focused the edit format (fixed decimals, no
// separators), all selected. No keystroke is dropped: the finished text is
// taken exactly as typed or refused whole (ReadTypedNumber) when the focus
// leaves, with a message, and the box keeps the value it held when it was
// entered (left by Tab or Shift+Tab, it takes the focus back). The value
// follows every keystroke that leaves a text the box would take, so it is
// current even when the focus has not left the box; an emptied box holds 0.
class NumberBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit NumberBox(QWidget* parent = nullptr);

  Money value() const { return value_; }
  // The value as a whole number (rounded half to even, as amounts are).
  std::int64_t intValue() const;
  // Sets the value as given (the range binds what the user types).
  void setValue(Money v);
  void setIntValue(std::int64_t v) { setValue(Money::fromUnits(v)); }

  // Range of typed values; negative values are accepted only when min < 0.
  void setRange(Money min, Money max);
  Money minimum() const { return min_; }
  Money maximum() const { return max_; }
  bool negativeAllowed() const { return min_.isNegative(); }
  // Decimals shown and accepted (0..4).
  void setDecimals(int decimals);
  int decimals() const { return decimals_; }
  void setThousandsSeparators(bool on);
  bool thousandsSeparators() const { return thousands_; }
  // What the refusal calls the value ("金额" unless set, e.g. "汇率").
  void setValueName(const QString& name) { valueName_ = name; }

  // The text shown when the box does not have the focus.
  QString formattedText() const { return value_.format(decimals_, thousands_); }

 signals:
  // The value changed (typed or set by the program).
  void valueChanged(quilbo::Money value);
  // The focus came in, or left (after the shown text was reformatted).
  void gotFocus();
  void lostFocus();

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void showValue();
  void takeText(const QString& text);

  // The typed text read whole.
  TypedNumber typed() const;

  Money value_;
  Money entryValue_;  // the value when the box was entered
  Money min_ = -Money::amountLimit(0);
  Money max_ = Money::amountLimit(0);
  int decimals_ = 0;
  bool thousands_ = false;
  bool updating_ = false;
  bool editing_ = false;
  QString valueName_ = QStringLiteral("金额");
};

// The largest exchange rate a rate box takes: four decimals, below ten
// thousand.
inline constexpr Money kRateLimit = Money::fromRaw(99'999'999);  // 9,999.9999

// The rate box of the screens that ask for an exchange rate ("numRate"):
// four decimals with thousands separators, from 0 to kRateLimit, its
// refusals calling the value "汇率". Alignment, width and visibility are the
// screen's.
NumberBox* MakeRateBox(QWidget* parent = nullptr);

// Date box: a date or no date, shown as 'yyyy/mm/dd'. While focused it is
// typed through the mask "____/__/__"; a complete valid date is taken as it
// is typed and an erased box holds no date. Anything else (an incomplete or
// impossible date such as 2023/02/30) is refused when the focus leaves the
// box: the box says so (refusalMessage()), keeps showing the typed text for
// correction and goes on holding the date it held when it was entered;
// refusedText() tells the screen, which must not act on the box until the
// text is corrected. Left by Tab or Shift+Tab, the box takes the focus back.
class DateBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit DateBox(QWidget* parent = nullptr);

  std::optional<QDate> date() const { return date_; }
  bool isNull() const { return !date_.has_value(); }
  // 'yyyy/mm/dd', or the empty text when the box holds no date.
  QString dateText() const;

  void setDate(std::optional<QDate> d);
  void setNull() { setDate(std::nullopt); }
  // Takes 'yyyy/mm/dd' (or eight digits yyyymmdd); the empty text gives no
  // date. An invalid date is refused: false, and the box keeps its date.
  bool setDateText(const QString& text);
  // Why the focus last left the box (a click elsewhere, Tab, ...).
  Qt::FocusReason lostFocusReason() const { return lostFocusReason_; }
  // The text typed and refused when the focus last left the box (an
  // impossible or half-typed date), shown until it is corrected or the
  // program sets a date; empty when the box shows its date.
  QString refusedText() const { return refusedText_; }
  // What the box says when it refuses a text ("请正确输入日期。" unless the
  // screen names the box).
  void setRefusalMessage(const QString& message) { refusalMessage_ = message; }
  QString refusalMessage() const { return refusalMessage_; }

 signals:
  // The date changed (typed or set by the program).
  void dateChanged();
  // The focus came in, or left (after a refused text was given back): the
  // moment a typed date is taken.
  void gotFocus();
  void lostFocus();

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // A click past the first blank of the mask puts the cursor on that blank,
  // where typing goes on (as it does after Tab).
  void cursorToFirstBlank();
  void showDate();
  // The typed text as a date or no date; nullopt when it is neither.
  std::optional<std::optional<QDate>> typed() const;
  void takeTyped();
  void commit(std::optional<QDate> d);

  std::optional<QDate> date_;
  std::optional<QDate> entryDate_;
  bool updating_ = false;
  Qt::FocusReason lostFocusReason_ = Qt::OtherFocusReason;
  QString refusedText_;
  QString refusalMessage_ = QStringLiteral("请正确输入日期。");
};

}  // namespace quilbo::ui
