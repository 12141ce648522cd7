// Text, number and date boxes typed into as the user types.
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "driving.h"
#include "platform/ui/InputBoxes.h"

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

TEST(InputBoxesTest, TextBoxKeepsToItsByteLimit) {
  BoxWindow<ByteLimitedEdit> w;
  w.box->setMaxBytes(10);
  w.show();
  Focus(*w.box);
  Commit("会计科目会计科目");
  EXPECT_EQ(w.box->text(), "会计科目会");
  Type("x");
  EXPECT_EQ(w.box->text(), "会计科目会");
  // Text put in the middle is cut; what was there before stays.
  w.box->setText("abcdefgh");
  w.box->setCursorPosition(2);
  Commit("会计");
  EXPECT_EQ(w.box->text(), "ab会cdefgh");
  // The program's text is held to the limit too.
  w.box->setText("一二三四五六");
  EXPECT_EQ(w.box->text(), "一二三四五");
}

TEST(InputBoxesTest, CodeBoxesTakeDigitsOnly) {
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

TEST(InputBoxesTest, NumberBoxHoldsAnExactValueWithinItsRange) {
  struct Case {
    int decimals;
    const char *min, *max;
    QString typed;
    std::int64_t raw;  // ten-thousandths
    QString shown;     // after leaving the box
  };
  const Case cases[] = {
      {2, "-99999999.99", "99999999.99", "1234.5", 12345000, "1,234.50"},
      {2, "-99999999.99", "99999999.99", "-12.25", -122500, "-12.25"},
      {2, "-99999999.99", "99999999.99", "0.005", 0, "0.00"},                    // third decimal refused
      {2, "-99999999.99", "99999999.99", "123456789", 123456780000, "12,345,678.00"},  // ninth digit refused
      {2, "-99999999.99", "99999999.99", "", 0, "0.00"},
      {2, "-99999999.99", "99999999.99", "abc", 0, "0.00"},
      {4, "0", "9999.9999", "-5", 50000, "5.0000"},                              // no minus
      {4, "0", "9999.9999", "9999.9999", 99999999, "9,999.9999"},
      {4, "0", "9999.9999", "12345", 12340000, "1,234.0000"},
      {0, "0", "99", "7.5", 750000, "75"},                                       // no decimal point at all
      {0, "0", "99", "100", 100000, "10"},
      {2, "-999999999999.99", "999999999999.99", "999999999999.99", 9999999999999900, "999,999,999,999.99"},
  };
  BoxWindow<NumberBox> w;
  w.box->setThousandsSeparators(true);
  w.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    w.box->setRange(M(c.min), M(c.max));
    w.box->setDecimals(c.decimals);
    w.box->setValue(Money::fromUnits(3));
    w.typeAndLeave(c.typed);
    EXPECT_EQ(w.box->value().raw(), c.raw);
    EXPECT_EQ(w.box->text(), c.shown);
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

TEST(InputBoxesTest, DateBoxMayBeEmptyAndRefusesImpossibleDates) {
  BoxWindow<DateBox> w;
  QSignalSpy spy(w.box, &DateBox::dateChanged);
  QStringList seenOnLeaving;  // what a screen reading the box on leaving sees
  QObject::connect(w.box, &DateBox::lostFocus, [&] { seenOnLeaving << w.box->text(); });
  EXPECT_TRUE(w.box->isNull());
  EXPECT_EQ(w.box->dateText(), "");
  w.show();
  struct Case {
    QString typed, held;  // typed digits, the date text held afterwards
  };
  const Case cases[] = {
      {"20240415", "2024/04/15"},
      {"20230229", "2024/04/15"},  // no 29 February in 2023: the date held before stays
      {"2024", "2024/04/15"},      // incomplete
      {"20240229", "2024/02/29"},
      {"", ""},                    // erased: no date
      {"19991231", "1999/12/31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    w.typeAndLeave(c.typed);
    EXPECT_EQ(w.box->dateText(), c.held);
    EXPECT_EQ(w.box->text(), c.held);
    EXPECT_EQ(w.box->isNull(), c.held.isEmpty());
    EXPECT_EQ(seenOnLeaving.last(), c.held);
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
    EXPECT_EQ(w.box->lostFocusReason(), Qt::MouseFocusReason);
  }
}
