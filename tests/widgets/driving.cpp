/*
 * These helpers drive real widgets offscreen by sending key presses, input-method commits and
 * clipboard pastes to whichever widget has the focus, looked up again for every action through
 * Target. Settle lets the events those actions post run to completion before a test reads the
 * result. ExpectUnstorableTextRefused builds on the others: it fills the focused box exactly to
 * its byte limit, feeds each kind of refused input, and checks that the text is unchanged and that
 * one message was recorded per refusal.
 */
#include "driving.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace quilbo::test {

namespace {
// Reads the focus at call time, so a key that moves the focus sends the next key to the new
// widget. A null focus fails the test without aborting, and callers then send nothing.
QWidget* Target() {
  QWidget* w = QApplication::focusWidget();
  EXPECT_NE(w, nullptr) << "nothing has the focus";
  return w;
}

// Letters are upper-cased because Qt::Key_A to Qt::Key_Z equal the upper-case code points: 'b'
// becomes 0x42, which is Qt::Key_B. Any other character, Chinese included, gets Key_unknown and
// reaches the widget only through the event's text.
Qt::Key KeyOf(QChar c) {
  const char16_t u = c.toUpper().unicode();
  if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')) return static_cast<Qt::Key>(u);
  switch (u) {
    case u'.': return Qt::Key_Period;
    case u'-': return Qt::Key_Minus;
    case u',': return Qt::Key_Comma;
    case u'/': return Qt::Key_Slash;
    case u' ': return Qt::Key_Space;
    default: return Qt::Key_unknown;
  }
}
}  // namespace

// Runs three rounds because handling one round can post more events or schedule more deletes.
// Deferred deletes are sent explicitly so that objects scheduled with deleteLater are gone between
// rounds.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  // Key events go to the focus widget, and the focus only lands in an active window, so the test
  // fails here if the window never becomes active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void Focus(QWidget& w) {
  w.setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), &w);
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  if (QWidget* w = Target()) QTest::keyClick(w, key, modifiers);
}

void Type(const QString& text) {
  for (QChar c : text) {
    QWidget* w = Target();
    if (!w) return;
    QTest::sendKeyEvent(QTest::Press, w, KeyOf(c), QString(c), Qt::NoModifier);
    // The release goes to whatever has the focus after the press, because the press itself may
    // move the focus. If nothing has the focus, the release is dropped.
    if (QWidget* now = QApplication::focusWidget()) QTest::sendKeyEvent(QTest::Release, now, KeyOf(c), QString(c), Qt::NoModifier);
  }
}

// A single event carrying only a commit string delivers the whole text at once, so a limit check
// sees all of it together rather than one character at a time.
void Commit(const QString& text) {
  QWidget* w = Target();
  if (!w) return;
  QInputMethodEvent e;
  e.setCommitString(text);
  QApplication::sendEvent(w, &e);
}

void Paste(const QString& text) {
  QApplication::clipboard()->setText(text);
  Press(Qt::Key_V, Qt::ControlModifier);
}

void ExpectUnstorableTextRefused(int maxBytes, ui::MessageRecorder& boxes) {
  // A list open to typing takes the focus for its line.
  auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
  // For a combo box, the text under test is in its line edit.
  auto* box = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(box, nullptr) << "no text box has the focus";
  ASSERT_GE(maxBytes, 4);
  auto clear = [] {
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Delete);
  };
  clear();
  // Each 'a' is one byte, so the box holds exactly maxBytes; with 20, that is 20 characters.
  const QString full(maxBytes, u'a');
  Commit(full);
  ASSERT_EQ(box->text(), full) << "text that fits";
  struct Case {
    const char* what;
    std::function<void()> input;
    QString kept;
  };
  // The paste case clears the box first and pastes maxBytes/2+1 characters of '会', each two bytes
  // in GBK; with 20 that is 11 characters, or 22 bytes. Refusal leaves the box empty, so every
  // later case expects empty text.
  const Case cases[] = {
      {"typed past the limit", [] { Type(QStringLiteral("1")); }, full},
      {"over-long paste", [&] { clear(); boxes.clear(); Paste(QString(maxBytes / 2 + 1, u'会')); }, QString()},
      {"emoji", [] { Commit(QStringLiteral("a😀")); }, QString()},
      {"character outside GBK", [] { Commit(QStringLiteral("aก")); }, QString()},
      {"NUL pasted", [] { Paste(QStringLiteral("a") + QChar(0) + QStringLiteral("b")); }, QString()},
      {"tab pasted", [] { Paste(QStringLiteral("a\tb")); }, QString()},
  };
  for (const Case& c : cases) {
    // Clearing the recorder before each input means the single expected message belongs to that
    // input.
    boxes.clear();
    c.input();
    EXPECT_EQ(box->text(), c.kept) << c.what;
    EXPECT_EQ(boxes.seen().size(), 1u) << c.what;
  }
  boxes.clear();
  // Both '会' and 'é' exist in GBK, so this text is taken and no message may appear.
  Commit(QStringLiteral("会é"));
  EXPECT_EQ(box->text(), QStringLiteral("会é")) << "GBK text";
  clear();
  EXPECT_EQ(box->text(), QString());
  EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join(" | ").toStdString();
}

}  // namespace quilbo::test
