#pragma once
// The master screens' tests: the database of master_logic_fixture.h, message
// boxes recorded, screens opened from a stand-in for the settings menu and
// driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "fixtures/screens.h"
#include "master_logic_fixture.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/ui/screen.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"
#include "widgets/driving.h"

namespace quilbo::mastertest {

using test::Settle;

// A key press and release on the focused widget, carrying its text.
inline void Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* w = QApplication::focusWidget();
  ASSERT_NE(w, nullptr) << "nothing has the focus";
  QTest::sendKeyEvent(QTest::Press, w, Qt::Key(key), text, mods);
  if (QWidget* now = QApplication::focusWidget())
    QTest::sendKeyEvent(QTest::Release, now, Qt::Key(key), text, mods);
}

// Characters typed one key at a time (digits, '.', '-' and letters).
inline void Type(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.toUpper().unicode();
    int key = Qt::Key_unknown;
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')) key = u;
    else if (u == u'.') key = Qt::Key_Period;
    else if (u == u'-') key = Qt::Key_Minus;
    Key(key, QString(c));
  }
}

// A plain letter key (a screen's button key) pressed where the focus is.
inline void Letter(char letter) { Key(Qt::Key_A + (letter - 'A'), QString(QChar(letter).toLower())); }

// Types an amount into a grid cell and leaves it with Enter, as the user does.
inline void TypeIntoCell(ui::SheetGrid& grid, int row, int col, const QString& text) {
  grid.setFocus(Qt::OtherFocusReason);
  grid.setActiveCell(row, col);
  Key(Qt::Key_F2);
  Key(Qt::Key_A, {}, Qt::ControlModifier);
  Key(Qt::Key_Delete);
  Type(text);
  Key(Qt::Key_Return);
}

// The grid row whose column holds the text, or 0.
inline int FindRow(const ui::SheetGrid& grid, int col, const QString& text) {
  for (int r = 1; r <= grid.maxRows(); ++r)
    if (grid.text(r, col) == text) return r;
  return 0;
}

class MasterTest : public MasterDatabaseTest {
 protected:
  void SetUp() override {
    MasterDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    menu = std::make_unique<QWidget>();
    menu->setWindowTitle(QStringLiteral("基础设置"));
    menu->resize(200, 100);
    menu->show();
  }

  void TearDown() override {
    testing::CloseScreens();
    menu.reset();
    Settle();
    report::SetPrintFileForTests(QString());
    MasterDatabaseTest::TearDown();
  }

  // Opens a screen from the stand-in menu and makes it the active window.
  template <class T, class... Args>
  T* Open(Args&&... args) {
    T* s = ui::Screen::open<T>(menu.get(), ui::OpenerMode::Hide, std::forward<Args>(args)...);
    Settle();
    if (ui::Screen::find<T>() != s) return nullptr;
    s->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(s));
    return s;
  }

  QString Boxes() const { return boxes.texts().join(QStringLiteral(" | ")); }

  ui::MessageRecorder boxes;
  std::unique_ptr<QWidget> menu;
};

}  // namespace quilbo::mastertest
