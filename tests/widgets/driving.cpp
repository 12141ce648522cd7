#include "driving.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace quilbo::test {

namespace {
QWidget* Target() {
  QWidget* w = QApplication::focusWidget();
  EXPECT_NE(w, nullptr) << "nothing has the focus";
  return w;
}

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

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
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
    if (QWidget* now = QApplication::focusWidget()) QTest::sendKeyEvent(QTest::Release, now, KeyOf(c), QString(c), Qt::NoModifier);
  }
}

void Commit(const QString& text) {
  QWidget* w = Target();
  if (!w) return;
  QInputMethodEvent e;
  e.setCommitString(text);
  QApplication::sendEvent(w, &e);
}

}  // namespace quilbo::test
