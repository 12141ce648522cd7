// Text, number and date boxes typed into as the user types.
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "driving.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/messages.h"

using quilbo::Money;
using namespace quilbo::ui;
using namespace quilbo::test;

namespace {

Money M(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

// A window with the box under test and a box after it to leave to.
template <typename Box>
struct BoxWindow {
  QWidget window;
  Box* box;
  QLineEdit* after;
  BoxWindow() {
    auto* layout = new QVBoxLayout(&window);
    box = new Box;
    after = new QLineEdit;
    layout->addWidget(box);
    layout->addWidget(after);
  }
  void show() { ShowActive(window); }
  // Focus in, select everything, type, and leave.
  void typeAndLeave(const QString& typed) {
    Focus(*box);
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    Type(typed);
    Focus(*after);
  }
};

}  // namespace

TEST(InputBoxesTest, BytesCountTwoForEveryCharacterOutsideAscii) {
  struct Case {
    QString text;
    int bytes;
  };
  const Case cases[] = {{"", 0}, {"abc 12", 6}, {"会计", 4}, {"a会b", 4}, {"（）", 4}, {"😀", 2}};
  for (const Case& c : cases) EXPECT_EQ(TextByteLength(c.text), c.bytes) << c.text.toStdString();
  EXPECT_EQ(TruncateToBytes("ab会计", 5), "ab会");
  EXPECT_EQ(TruncateToBytes("ab会计", 6), "ab会计");
  EXPECT_EQ(TruncateToBytes("a😀", 2), "a");
}

// What the user types or pastes beyond the limit is refused whole, with a
// message; the program's own text is cut to the limit.
TEST(InputBoxesTest, TextBoxKeepsToItsByteLimit) {
  MessageRecorder boxes;
  BoxWindow<ByteLimitedEdit> w;
  w.box->setMaxBytes(10);
  w.show();
  Focus(*w.box);
  Commit("会计科目会计科目");
  EXPECT_EQ(w.box->text(), "");
  Commit("会计科目会");
  EXPECT_EQ(w.box->text(), "会计科目会");
  Type("x");
  EXPECT_EQ(w.box->text(), "会计科目会");
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_EQ(boxes.texts()[0], "输入的文字太长：这里最多可以输入10个字节（一个汉字算2个字节）。");
  // Text put in the middle that does not fit is refused; what was there stays.
  w.box->setText("abcdefgh");
  w.box->setCursorPosition(2);
  Commit("会计");
  EXPECT_EQ(w.box->text(), "abcdefgh");
  Commit("会");
  EXPECT_EQ(w.box->text(), "ab会cdefgh");
  // The program's text is held to the limit.
  w.box->setText("一二三四五六");
  EXPECT_EQ(w.box->text(), "一二三四五");
}

// Every way the user puts text into a box: what the backup files could not
// carry back is refused whole with a message.
TEST(InputBoxesTest, TextBoxRefusesWhatTheFilesCannotCarry) {
  MessageRecorder boxes;
  BoxWindow<ByteLimitedEdit> w;
  w.box->setMaxBytes(40);
  w.show();
  Focus(*w.box);
  ExpectUnstorableTextRefused(40, boxes);
  // The messages name what is wrong.
  Commit("a😀");
  Paste(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
  EXPECT_EQ(boxes.texts(), (QStringList{"“😀”不能输入：这个字符无法保存到备份文件中（只能使用GBK字符）。",
                                        "输入的文字中有控制字符（换行、制表符等），不能输入。"}));
  // A text the program put there with such a character can still be
  // shortened and corrected.
  boxes.clear();
  w.box->setText("ab😀");
  Press(Qt::Key_Home);
  Press(Qt::Key_Delete);
  EXPECT_EQ(w.box->text(), "b😀");
  Press(Qt::Key_End);
  Press(Qt::Key_Backspace);
  Type("c");
  EXPECT_EQ(w.box->text(), "bc");
  EXPECT_TRUE(boxes.seen().empty());
  // Checked as whole texts, the rule itself.
  EXPECT_EQ(TextRefusal("会计", 4), "");
  EXPECT_NE(TextRefusal("会计a", 4), "");
  EXPECT_EQ(TextRefusal("会计ab", 4, "会计abc"), "");  // shorter than before
  EXPECT_NE(TextRefusal(QString(1, QChar(0)), 0), "");
  EXPECT_NE(TextRefusal("x\r\ny", 0), "");
}

TEST(InputBoxesTest, CodeBoxesTakeDigitsOnly) {
  MessageRecorder boxes;
  struct Case {
    CharFilter filter;
    int maxBytes;
    QString typed, text;
  };
  const Case cases[] = {
      {CharFilter::Digits, 4, "12a3-4", "1234"},
      {CharFilter::Digits, 4, "123456", "1234"},
      {CharFilter::Digits, 0, "会1计2", "12"},
      {CharFilter::DigitsAndSymbols, 15, "010-1234(5)x#", "010-1234(5)"},
      {CharFilter::Any, 3, "ab会", "ab"},
  };
  BoxWindow<ByteLimitedEdit> w;
  w.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    w.box->setCharFilter(c.filter);
    w.box->setMaxBytes(c.maxBytes);
    w.typeAndLeave(c.typed);
    EXPECT_EQ(w.box->text(), c.text);
  }
}

// No keystroke is dropped: the finished text is taken exactly or refused
// whole with a message, and the box keeps the value it held (here 3).
TEST(InputBoxesTest, NumberBoxHoldsAnExactValueWithinItsRange) {
  struct Case {
    int decimals;
    const char *min, *max;
    QString typed;
    std::int64_t raw;  // ten-thousandths
    QString shown;     // after leaving the box
    QString message;   // the refusal, if any
  };
  const QString amountRange = "金额超出可输入的范围（-99,999,999.99 ～ 99,999,999.99）。";
  const Case cases[] = {
      {2, "-99999999.99", "99999999.99", "1234.5", 12345000, "1,234.50", ""},
      {2, "-99999999.99", "99999999.99", "-12.25", -122500, "-12.25", ""},
      {2, "-99999999.99", "99999999.99", "0.005", 30000, "3.00", "小数部分最多输入2位。"},
      {2, "-99999999.99", "99999999.99", "123456789", 30000, "3.00", amountRange},
      {2, "-99999999.99", "99999999.99", "99999999.99", 999999999900, "99,999,999.99", ""},
      {2, "-99999999.99", "99999999.99", "", 0, "0.00", ""},
      {2, "-99999999.99", "99999999.99", "abc", 30000, "3.00", "请输入正确的金额。"},
      {4, "0", "9999.9999", "-5", 30000, "3.0000", "金额超出可输入的范围（0.0000 ～ 9,999.9999）。"},
      {4, "0", "9999.9999", "9999.9999", 99999999, "9,999.9999", ""},
      {4, "0", "9999.9999", "12345", 30000, "3.0000", "金额超出可输入的范围（0.0000 ～ 9,999.9999）。"},
      {0, "0", "99", "7.5", 30000, "3", "请输入整数。"},
      {0, "0", "99", "100", 30000, "3", "金额超出可输入的范围（0 ～ 99）。"},
      {2, "-999999999999.99", "999999999999.99", "999999999999.99", 9999999999999900, "999,999,999,999.99", ""},
  };
  MessageRecorder boxes;
  BoxWindow<NumberBox> w;
  w.box->setThousandsSeparators(true);
  w.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    boxes.clear();
    w.box->setRange(M(c.min), M(c.max));
    w.box->setDecimals(c.decimals);
    w.box->setValue(Money::fromUnits(3));
    w.typeAndLeave(c.typed);
    EXPECT_EQ(w.box->value().raw(), c.raw);
    EXPECT_EQ(w.box->text(), c.shown);
    EXPECT_EQ(boxes.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
  // Left by Tab, a refused box takes the focus back for correction.
  Focus(*w.box);
  Type("1.234");
  Press(Qt::Key_Tab);
  Settle();
  EXPECT_EQ(QApplication::focusWidget(), w.box);
  Focus(*w.after);
}

// The one rate box of the screens: four decimals, 0 to 9,999.9999, its
// refusals naming the rate.
TEST(InputBoxesTest, TheRateBoxTakesFourDecimalsUpToTheRateLimit) {
  struct Case {
    QString typed;
    std::int64_t raw;
    QString shown, message;
  };
  const QString range = "汇率超出可输入的范围（0.0000 ～ 9,999.9999）。";
  const Case cases[] = {
      {"9999.9999", 99999999, "9,999.9999", ""},
      {"10000", 30000, "3.0000", range},
      {"-1", 30000, "3.0000", range},
      {"1.23456", 30000, "3.0000", "小数部分最多输入4位。"},
  };
  MessageRecorder boxes;
  BoxWindow<NumberBox> w;
  delete w.box;
  w.box = MakeRateBox();
  w.window.layout()->addWidget(w.box);
  EXPECT_EQ(w.box->objectName(), "numRate");
  EXPECT_EQ(w.box->maximum(), kRateLimit);
  w.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    boxes.clear();
    w.box->setValue(Money::fromUnits(3));
    w.typeAndLeave(c.typed);
    EXPECT_EQ(w.box->value().raw(), c.raw);
    EXPECT_EQ(w.box->text(), c.shown);
    EXPECT_EQ(boxes.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
}

TEST(InputBoxesTest, NumberBoxShowsTheEditFormatWhileFocusedAndFollowsTyping) {
  BoxWindow<NumberBox> w;
  w.box->setDecimals(2);
  w.box->setThousandsSeparators(true);
  w.box->setRange(M("-99999999.99"), M("99999999.99"));
  QSignalSpy spy(w.box, &NumberBox::valueChanged);
  w.box->setValue(M("1234.5"));
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(w.box->text(), "1,234.50");
  w.show();
  Focus(*w.box);
  EXPECT_EQ(w.box->text(), "1234.50");
  EXPECT_EQ(w.box->selectedText(), "1234.50");
  // The value is current before the focus leaves (a letter key may press a
  // button without moving the focus).
  Type("88.1");
  EXPECT_EQ(w.box->value(), M("88.1"));
  Focus(*w.after);
  EXPECT_EQ(w.box->text(), "88.10");
  // The whole-number view rounds half to even, as amounts are rounded.
  const std::pair<const char*, std::int64_t> ints[] = {{"1234.5", 1234}, {"1235.5", 1236}, {"-2.5", -2}, {"7", 7}};
  for (const auto& [text, whole] : ints) {
    w.box->setValue(M(text));
    EXPECT_EQ(w.box->intValue(), whole) << text;
  }
}

// An impossible or half-typed date is refused with a message; the typed
// text stays shown for correction while the box holds its earlier date.
TEST(InputBoxesTest, DateBoxMayBeEmptyAndRefusesImpossibleDates) {
  MessageRecorder boxes;
  BoxWindow<DateBox> w;
  QSignalSpy spy(w.box, &DateBox::dateChanged);
  QStringList seenOnLeaving;  // what a screen reading the box on leaving sees
  QObject::connect(w.box, &DateBox::lostFocus, [&] { seenOnLeaving << w.box->text(); });
  EXPECT_TRUE(w.box->isNull());
  EXPECT_EQ(w.box->dateText(), "");
  w.show();
  struct Case {
    QString typed, held, shown;  // typed digits, the date text held afterwards, the text shown
  };
  const Case cases[] = {
      {"20240415", "2024/04/15", "2024/04/15"},
      {"20230229", "2024/04/15", "2023/02/29"},  // no 29 February in 2023: the date held before stays
      {"2024", "2024/04/15", "2024/__/__"},      // incomplete
      {"20240229", "2024/02/29", "2024/02/29"},
      {"", "", ""},                              // erased: no date
      {"19991231", "1999/12/31", "1999/12/31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    boxes.clear();
    w.typeAndLeave(c.typed);
    EXPECT_EQ(w.box->dateText(), c.held);
    EXPECT_EQ(w.box->text(), c.shown);
    EXPECT_EQ(w.box->refusedText(), c.shown == c.held ? "" : c.shown);
    EXPECT_EQ(w.box->isNull(), c.held.isEmpty());
    EXPECT_EQ(seenOnLeaving.last(), c.shown);
    EXPECT_EQ(boxes.texts(), c.shown == c.held ? QStringList() : QStringList{"请正确输入日期。"});
  }
  EXPECT_GE(spy.count(), 4);
  spy.clear();
  EXPECT_TRUE(w.box->setDateText("1999/12/31"));  // the same date again: no change
  EXPECT_EQ(spy.count(), 0);
  // The mask shows while the box has the focus.
  Focus(*w.box);
  EXPECT_EQ(w.box->displayText(), "1999/12/31");
  Press(Qt::Key_A, Qt::ControlModifier);
  Press(Qt::Key_Delete);
  EXPECT_EQ(w.box->displayText(), "____/__/__");
  Focus(*w.after);

  struct Set {
    QString text;
    bool ok;
    QString held;
  };
  const Set sets[] = {{"2024/04/15", true, "2024/04/15"}, {"2023/02/29", false, "2024/04/15"},
                      {"20240501", true, "2024/05/01"},   {"abc", false, "2024/05/01"},
                      {"", true, ""}};
  for (const Set& s : sets) {
    EXPECT_EQ(w.box->setDateText(s.text), s.ok) << s.text.toStdString();
    EXPECT_EQ(w.box->dateText(), s.held);
  }
}

// A click into a date box, where the mouse lands past the mask's blanks,
// puts the cursor on the first blank, so what is typed next is taken; a
// refused text is kept for the screen to name.
TEST(InputBoxesTest, DateBoxTakesWhatIsTypedAfterAClickAndTellsWhatItRefused) {
  MessageRecorder boxes;
  BoxWindow<DateBox> w;
  w.show();
  const QPoint rightEnd(w.box->width() - 4, w.box->height() / 2);
  struct Case {
    bool focusedFirst;  // clicked while it already had the focus (after erasing)
    QString typed, held, refused;
  };
  const Case cases[] = {
      {false, "20240415", "2024/04/15", ""},
      {true, "20231130", "2023/11/30", ""},
      {true, "20240230", "2023/11/30", "2024/02/30"},
      {true, "202404", "2023/11/30", "2024/04/__"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    if (c.focusedFirst) {
      Focus(*w.box);
      Press(Qt::Key_A, Qt::ControlModifier);
      Press(Qt::Key_Delete);
    } else {
      w.box->setNull();
    }
    QTest::mouseClick(w.box, Qt::LeftButton, Qt::NoModifier, rightEnd);
    ASSERT_EQ(QApplication::focusWidget(), w.box);
    EXPECT_EQ(w.box->cursorPosition(), 0);
    Type(c.typed);
    QTest::mouseClick(w.after, Qt::LeftButton);
    EXPECT_EQ(w.box->dateText(), c.held);
    EXPECT_EQ(w.box->refusedText(), c.refused);
    EXPECT_EQ(w.box->text(), c.refused.isEmpty() ? c.held : c.refused);
    EXPECT_EQ(w.box->lostFocusReason(), Qt::MouseFocusReason);
  }
  // Left by Tab, the box takes the focus back with the refused text to
  // correct; a date set by the program replaces it.
  w.box->setNull();
  Focus(*w.box);
  Type("2024023");
  Press(Qt::Key_Tab);
  Settle();
  EXPECT_EQ(QApplication::focusWidget(), w.box);
  EXPECT_EQ(w.box->displayText(), "2024/02/3_");
  Type("0");
  Focus(*w.after);
  EXPECT_EQ(w.box->refusedText(), "2024/02/30");
  w.box->setDate(QDate(2024, 2, 29));
  EXPECT_EQ(w.box->refusedText(), "");
  EXPECT_EQ(w.box->text(), "2024/02/29");
}

// A read-only box looks like the other display-only fields: the window's
// background instead of the white of a field that takes typing.
TEST(InputBoxesTest, ReadOnlyBoxesShowTheWindowBackground) {
  ByteLimitedEdit text;
  NumberBox number;
  DateBox date;
  const QPalette app = QApplication::palette();
  for (QLineEdit* box : std::initializer_list<QLineEdit*>{&text, &number, &date}) {
    EXPECT_EQ(box->palette().color(QPalette::Base), app.color(QPalette::Base));
    box->setReadOnly(true);
    EXPECT_EQ(box->palette().color(QPalette::Base), app.color(QPalette::Window));
    box->setReadOnly(false);
    EXPECT_EQ(box->palette().color(QPalette::Base), app.color(QPalette::Base));
  }
}
