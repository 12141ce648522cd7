/*
 * Exercises the Screen base class through small test screens. It covers the caption built from the
 * current set name, the period label and the title, and placement by CentredPosition. It covers
 * key handling that acts before the focused control sees the key, and one instance per screen
 * class opened over an opener that is hidden or disabled and restored however the screen closes.
 * It also covers loads that fail or throw, and BusyCursor. Tests call Settle before checking what
 * a close did, so that queued events have run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/core/run_state.h"
#include "platform/db/db_error.h"
#include "screen_platform/ui/busy_cursor.h"
#include "screen_platform/ui/screen.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"
#include "widgets/driving.h"

using namespace quilbo;
using ui::Screen;

namespace {

using test::Settle;

// Sends the press and its release synchronously with sendEvent, so their effects can be checked as
// soon as Press returns. Letter-button cases pass the typed character as text; the modifier cases
// pass none.
void Press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
}

// A screen with two fields and three lettered buttons.
class KeyScreen : public Screen {
 public:
  // Button captions end in a lettered key such as "(S)", which the key handling matches. The clear
  // button starts disabled so the C key can show that a disabled button is not pressed.
  KeyScreen() {
    ++built;
    setTitle(QStringLiteral("测试"));
    setScreenKeys(ui::ScreenKey::All);
    first = new QLineEdit;
    second = new QLineEdit;
    save = new QPushButton(QStringLiteral("登 录(S)"));
    clear = new QPushButton(QStringLiteral("清 除(C)"));
    clear->setEnabled(false);
    back = new QPushButton(QStringLiteral("返 回(X)"));
    auto* l = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second), static_cast<QWidget*>(save),
                       static_cast<QWidget*>(clear), static_cast<QWidget*>(back)})
      l->addWidget(w);
    connect(save, &QPushButton::clicked, this, [this] { ++saves; });
    connect(clear, &QPushButton::clicked, this, [this] { ++clears; });
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    resize(300, 200);
  }
  ~KeyScreen() override { ++destroyed; }
  QLineEdit* first;
  QLineEdit* second;
  QPushButton* save;
  QPushButton* clear;
  QPushButton* back;
  int saves = 0;
  int clears = 0;
  // Static counters accumulate across instances and tests, so tests compare them against a
  // baseline taken first rather than against fixed values.
  static inline int built = 0;
  static inline int destroyed = 0;

 protected:
  // Counts each unload, letting a test confirm that closing through the window's close box still
  // unloads the screen.
  void unloadScreen() override { ++unloads; }

 public:
  static inline int unloads = 0;
};

// A screen without an "(X)" button: X closes it.
class PlainScreen : public Screen {
 public:
  PlainScreen() {
    // XLeaves alone turns letter keys off: S does not press this screen's button, and X closes the
    // screen although it has no "(X)" button.
    setScreenKeys(ui::ScreenKey::XLeaves);
    auto* l = new QVBoxLayout(this);
    button = new QPushButton(QStringLiteral("确 定(S)"));
    l->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this] { ++presses; });
  }
  QPushButton* button;
  int presses = 0;
};

class FailingScreen : public Screen {
 protected:
  bool loadScreen() override { return false; }
};

class ThrowingScreen : public Screen {
 protected:
  // DbError code 3021 and its text reappear in the reported message, which the failed-load test
  // checks word for word.
  bool loadScreen() override { throw db::DbError(3021, QStringLiteral("无当前记录。")); }
};

class ScreenTest : public ::testing::Test {
 protected:
  // The opener is shown first so that tests can see it hidden when a screen opens and shown again
  // when the screen closes.
  void SetUp() override {
    opener = std::make_unique<QWidget>();
    opener->resize(200, 100);
    opener->show();
  }
  // Closes any screen a test left open and settles, so that Screen::find starts empty in the next
  // test. It also clears the set-name source so that a later caption does not pick it up.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<Screen*>(w)) w->close();
    Settle();
    ui::SetCurrentSetNameSource({});
  }
  std::unique_ptr<QWidget> opener;
};

}  // namespace

TEST_F(ScreenTest, CaptionNamesTheSetThePeriodAndTheTitle) {
  ui::SetCurrentSetNameSource([] { return QStringLiteral("零售业"); });
  quilbo::Run().PeriodLabel = QStringLiteral("第 3 期");
  auto* s = Screen::open<KeyScreen>(opener.get());
  EXPECT_EQ(s->windowTitle(), QStringLiteral("零售业 — 第 3 期 — 测试"));
  quilbo::Run().PeriodLabel = QStringLiteral("2024年度");
  s->refreshCaption();
  EXPECT_EQ(s->windowTitle(), QStringLiteral("零售业 — 2024年度 — 测试"));
}

TEST_F(ScreenTest, CentresByTheTwipsRule) {
  struct Case {
    QSize window;
    QRect screen;
    int allowance;
    QPoint expected;
  };
  // With allowance 440: top = (468 * 15 - 440) / 2 = 3290 twips = 219.3 px, giving 219. For a
  // screen as large as the window: top = -405 / 2 = -202.5 twips = -13.5 px, giving -14. On a
  // screen offset by 1920: left = 1920 + (1280 - 200) / 2, and top = (924 * 15 - 405) / 2 = 6727.5
  // twips = 448.5 px, giving 449.
  const Case cases[] = {
      // left = (1024 - 400) / 2; top = ((768 - 300) * 15 - 405) / 2 twips = 220.5 px
      {{400, 300}, {0, 0, 1024, 768}, 405, {312, 221}},
      {{400, 300}, {0, 0, 1024, 768}, 440, {312, 219}},
      {{800, 600}, {0, 0, 800, 600}, 405, {0, -14}},
      {{200, 100}, {1920, 0, 1280, 1024}, 405, {1920 + 540, 449}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::CentredPosition(c.window, c.screen, c.allowance), c.expected) << c.window.width();
  auto* s = Screen::open<KeyScreen>(opener.get());
  // Opening a screen places its frame at CentredPosition with the default allowance, measured
  // against the screen it opened on.
  EXPECT_EQ(s->frameGeometry().topLeft(), ui::CentredPosition(s->frameGeometry().size(), s->screen()->geometry()));
}

TEST_F(ScreenTest, KeysAreSeenBeforeTheControls) {
  auto* s = Screen::open<KeyScreen>(opener.get());
  s->first->setFocus();
  // Enter acts as Tab, Esc as Shift+Tab.
  Press(s->first, Qt::Key_Return);
  EXPECT_EQ(s->focusWidget(), s->second);
  Press(s->second, Qt::Key_Escape);
  EXPECT_EQ(s->focusWidget(), s->first);
  EXPECT_TRUE(s->first->text().isEmpty());

  // A letter typed into a field is text, not a button key.
  Press(s->first, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
  // Inside a line edit the letter only goes into the text; button keys act only while a button has
  // focus.
  EXPECT_EQ(s->saves, 0);
  EXPECT_EQ(s->first->text(), QStringLiteral("s"));

  // On a button: the plain letter presses the button naming it, whatever
  // the case; Shift, Ctrl or Alt with it do nothing; a disabled button is
  // not pressed.
  s->save->setFocus();
  Press(s->save, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
  EXPECT_EQ(s->saves, 1);
  Press(s->save, Qt::Key_S, Qt::NoModifier, QStringLiteral("S"));
  EXPECT_EQ(s->saves, 2);
  for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
    // These presses carry no text, only the key code and a modifier, and neither S nor X may act.
    Press(s->save, Qt::Key_S, m);
    Press(s->save, Qt::Key_X, m);
  }
  EXPECT_EQ(s->saves, 2);
  EXPECT_TRUE(s->isVisible());
  Press(s->save, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
  EXPECT_EQ(s->clears, 0);

  // X presses the "(X)" button, which leaves; the opener comes back.
  EXPECT_FALSE(opener->isVisible());
  Press(s->save, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  // The close runs through queued events, so find is checked only after Settle.
  Settle();
  EXPECT_EQ(Screen::find<KeyScreen>(), nullptr);
  EXPECT_TRUE(opener->isVisible());
}

// A screen with a grid and a lettered button that reads the grid.
class GridScreen : public Screen {
 public:
  // The save button reads cell (1, 1), which shows whether an edit still open in that cell was
  // committed before the click ran.
  GridScreen() {
    setTitle(QStringLiteral("表格"));
    setScreenKeys(ui::ScreenKey::All);
    grid = new ui::SheetGrid;
    grid->setMaxRows(2);
    grid->setMaxCols(2);
    after = new QLineEdit;
    save = new QPushButton(QStringLiteral("登 录(S)"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(grid);
    l->addWidget(after);
    l->addWidget(save);
    connect(save, &QPushButton::clicked, this, [this] { seen = grid->text(1, 1); });
    resize(300, 300);
  }
  ui::SheetGrid* grid;
  QLineEdit* after;
  QPushButton* save;
  QString seen;
};

TEST_F(ScreenTest, EnterAndEscMoveWithinAGridAndLetterButtonsSeeTheEdit) {
  auto* s = Screen::open<GridScreen>(opener.get());
  s->activateWindow();
  s->grid->setFocus();
  s->grid->setActiveCell(1, 1);
  // Inside the grid Enter moves to the next cell of the row, and focus stays in the grid instead
  // of passing to the next field.
  Press(s->grid, Qt::Key_Return);
  EXPECT_EQ(s->grid->activeRow(), 1);
  EXPECT_EQ(s->grid->activeCol(), 2);
  EXPECT_EQ(s->focusWidget(), s->grid);
  Press(s->grid, Qt::Key_Escape);
  EXPECT_EQ(s->grid->activeCol(), 1);
  // A cell being typed into is finished before a letter key's button acts.
  Press(s->grid, Qt::Key_F2);
  QWidget* editor = s->focusWidget();
  ASSERT_NE(editor, nullptr);
  Press(editor, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
  s->grid->setFocus();
  Press(s->grid, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
  EXPECT_EQ(s->seen, QStringLiteral("7"));
}

TEST_F(ScreenTest, XLeavesAScreenWithoutABackButton) {
  auto* s = Screen::open<PlainScreen>(opener.get());
  s->button->setFocus();
  Press(s->button, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));  // letters are off for this screen
  EXPECT_EQ(s->presses, 0);
  Press(s->button, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  Settle();
  EXPECT_EQ(Screen::find<PlainScreen>(), nullptr);
  EXPECT_TRUE(opener->isVisible());
}

TEST_F(ScreenTest, OneInstanceAndTheOpenerComesBackHoweverTheScreenCloses) {
  // These baselines are needed because the static counters also count screens built in earlier
  // tests.
  const int built = KeyScreen::built;
  const int unloads = KeyScreen::unloads;
  auto* s = Screen::open<KeyScreen>(opener.get());
  EXPECT_FALSE(opener->isVisible());
  // A second open shows the same, still loaded instance.
  s->hide();
  // A hidden screen is shown again by a second open; built rises by one only, so no second
  // instance was made.
  EXPECT_EQ(Screen::open<KeyScreen>(opener.get()), s);
  EXPECT_TRUE(s->isVisible());
  EXPECT_EQ(KeyScreen::built, built + 1);

  // The window's close box.
  s->windowHandle()->close();
  Settle();
  EXPECT_EQ(KeyScreen::unloads, unloads + 1);
  EXPECT_TRUE(opener->isVisible());
  EXPECT_EQ(Screen::find<KeyScreen>(), nullptr);

  // Opened again it loads anew; a disabling opener is enabled again.
  auto* again = Screen::open<KeyScreen>(opener.get(), ui::OpenerMode::Disable);
  EXPECT_EQ(KeyScreen::built, built + 2);
  EXPECT_TRUE(opener->isVisible());
  EXPECT_FALSE(opener->isEnabled());
  again->close();
  Settle();
  EXPECT_TRUE(opener->isEnabled());
}

TEST_F(ScreenTest, AFailedLoadClosesTheScreenAndRestoresTheOpener) {
  // Records message boxes instead of showing them, so a failed load can be checked for reporting
  // nothing and a throwing load for reporting once.
  ui::MessageRecorder boxes;
  auto* s = Screen::open<FailingScreen>(opener.get());
  EXPECT_FALSE(s->isLoaded());
  // The opener's handler has hidden it; the screen closes at its activation.
  EXPECT_FALSE(opener->isVisible());
  Settle();
  EXPECT_EQ(Screen::find<FailingScreen>(), nullptr);
  EXPECT_TRUE(opener->isVisible());
  EXPECT_TRUE(boxes.seen().empty());

  // A load that raises a database error reports it under "(Form_Load)".
  Screen::open<ThrowingScreen>(opener.get());
  Settle();
  ASSERT_EQ(boxes.texts().size(), 1);
  // The reported text is the error code, a line break, the message, then "(Form_Load)".
  EXPECT_EQ(boxes.texts()[0], QStringLiteral("3021\n无当前记录。(Form_Load)"));
  EXPECT_TRUE(opener->isVisible());
}

TEST(BusyCursor, RestoresThePointerAlsoAfterAFailure) {
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  try {
    // The DbError thrown below is caught as a Failure; the guard's destructor must remove the wait
    // cursor as the exception leaves the block.
    ui::BusyCursor busy;
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw db::DbError(1, QStringLiteral("x"));
  } catch (const Failure&) {
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    ui::BusyCursor busy;
    // After an early restore, the destructor at the end of the block must leave no override cursor
    // behind, as checked below.
    busy.restore();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
