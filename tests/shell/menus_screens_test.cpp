/*
 * Drives the three submenus of the main window (settings, ledger and data processing) as a user
 * would, by mouse clicks and key presses. The Menus fixture starts the shell with a period set,
 * and Open<M> presses the main-window button for menu M, checking that the menu appears and the
 * main window hides. The tests cover each button's caption, tooltip and tab order, which keys
 * leave a menu, and how every opened screen gives its menu back. They also cover a failed load,
 * unlinked screens, a returning screen that shows a menu nobody opened, and the help screen.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <utility>

#include "screen_platform/ui/guarded_application.h"
#include "shell/screens/InOutMenu.h"
#include "shell/screens/Manyual.h"
#include "shell/screens/SaveUpdateMenu.h"
#include "shell/screens/SetUsePrinter.h"
#include "shell/screens/SyokiSetMenu.h"
#include "shell_fixture.h"

using namespace quilbo;
using quilbo::testing::Settle;
using quilbo::testing::StandInScreen;
using shell::InOutMenu;
using shell::MenuScreen;
using shell::SaveUpdateMenu;
using shell::SyokiSetMenu;
namespace screens = shell::screens;

namespace {

struct ButtonRow {
  const char* name;
  const char* caption;
  const char* tooltip;
};

class Menus : public quilbo::testing::ShellTest {
 protected:
  // Start() runs after the base SetUp, and the period is written afterwards, so the database must
  // already be open when it is changed.
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    // The ledger and data-processing menus open only for a set whose period
    // is set.
    t.connection().exec(QStringLiteral("UPDATE WK_COMPANY SET KISYU = '2024/01/01'"));
  }

  // Opens a menu by its main-window button.
  template <class M>
  M* Open() {
    // Any type other than the first two falls through to cmdSave. Open<SaveUpdateMenu> depends on
    // that, and any other type would also press the data-processing button.
    QPushButton* b = std::is_same_v<M, SyokiSetMenu> ? menu->controlsForTests().cmdSyokiSet
                     : std::is_same_v<M, InOutMenu>  ? menu->controlsForTests().cmdInOutsyori
                                                     : menu->controlsForTests().cmdSave;
    QTest::mouseClick(b, Qt::LeftButton);
    // These are EXPECTs rather than ASSERTs because gtest's ASSERT macros only work in functions
    // returning void. The helper can therefore return null, and callers assert on the result
    // before using it.
    M* m = ui::Screen::find<M>();
    EXPECT_NE(m, nullptr);
    EXPECT_TRUE(m && m->isVisible());
    EXPECT_FALSE(menu->isVisible());
    return m;
  }

  static QPushButton* Button(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
  }

  // Checks each listed button's caption and tooltip, then walks the focus chain to check that the
  // buttons follow one another in list order with cmdBack last.
  static void ExpectButtons(QWidget* w, std::initializer_list<ButtonRow> rows) {
    QList<QPushButton*> expected;
    for (const ButtonRow& s : rows) {
      QPushButton* b = Button(w, s.name);
      // A failing ASSERT here returns only from ExpectButtons, so the calling test goes on with
      // its next check.
      ASSERT_NE(b, nullptr) << s.name;
      EXPECT_EQ(b->text(), QString::fromUtf8(s.caption)) << s.name;
      EXPECT_EQ(b->toolTip(), QString::fromUtf8(s.tooltip)) << s.name;
      expected << b;
    }
    // Tab order: the buttons in their order, the back button last.
    QPushButton* back = Button(w, "cmdBack");
    expected << back;
    QWidget* f = expected.front();
    for (int i = 1; i < expected.size(); ++i) {
      f = f->nextInFocusChain();
      while (f->focusPolicy() == Qt::NoFocus) f = f->nextInFocusChain();
      EXPECT_EQ(f, expected[i]) << i;
    }
  }
};

TEST_F(Menus, EveryButtonCaptionTooltipAndReadMe) {
  SyokiSetMenu* s = Open<SyokiSetMenu>();
  EXPECT_EQ(s->windowTitle(), QStringLiteral("家庭账簿 — 2000年度 — 基础设置"));
  ExpectButtons(s, {{"cmdKaisyaJoho", "1) 账套选项", "登录账套的基础信息。"},
                    {"cmdKisyuZandaka", "2) 期初余额", "登录帐套的期初余额。"},
                    {"cmdKanjyoKamoku", "3) 会计科目", "登录帐套的辅助科目。"},
                    {"cmdSiwake", "4) 汇总分类", "登录帐套的汇总分类。"},
                    {"cmdTekiyou", "5) 摘要管理", "登录帐套的摘要项目。"},
                    {"cmdPassword", "6) 设置密码", "设置或修改密码。"}});
  EXPECT_EQ(s->lblReadMe->text(),
            QStringLiteral("初次使用时请先设置账套选项。\r\n按从1)到6)的顺序进行设置。对1)设置完毕后，就可以使用“日间结算”"
                           "录入数据。如果没有期初余额，可以不录入。\r\n会计科目、汇总分类、摘要和密码等可随时登录。"));
  EXPECT_EQ(s->cmdBack->text(), QStringLiteral("返回主界面(X)"));
  EXPECT_EQ(s->cmdBack->toolTip(), QStringLiteral("返回软件主界面。"));
  s->close();

  InOutMenu* l = Open<InOutMenu>();
  EXPECT_EQ(l->windowTitle(), QStringLiteral("家庭账簿 — 2000年度 — 账簿管理"));
  ExpectButtons(l, {{"cmdInpSokko", "1) 日间结算", "录入每天的财会数据。"},
                    {"cmdSiwakeNikki", "2) 日记账", "显示/打印日记帐。"},
                    {"cmdSoukanjo", "3) 总账", "显示/打印总帐。"},
                    {"cmdHojo", "4) 辅助账", "显示/打印辅助帐。"},
                    {"cmdTaisyakuTaisyo", "5) 借贷对照表", "显示/打印借贷对照表。"},
                    {"cmdSonekiKeisan", "6) 损益报表", "显示/打印损益报表。"},
                    {"cmdZichan", "7) 资产负债表", "显示/打印资产负债表。"},
                    {"cmdLirun", "8) 利润及利润分配表", "显示/打印利润及利润分配表。"},
                    {"Command1", "9) 选择打印机", "选择打印账簿和报表时使用的打印机。"}});
  EXPECT_EQ(l->lblReadMe->text(),
            QStringLiteral("使用日间结算，录入每天的收支情况。\r\n\r\n日记账等其他账簿如有必要可打印出来。"));
  // The ledger menu reports that its load has run once it is shown.
  EXPECT_TRUE(l->isLoaded());
  l->close();

  // DataMenuTitle is cleared first, so the check after opening shows that opening the
  // data-processing menu sets it.
  quilbo::Run().DataMenuTitle.clear();
  SaveUpdateMenu* d = Open<SaveUpdateMenu>();
  EXPECT_EQ(quilbo::Run().DataMenuTitle, QStringLiteral("数据处理"));
  EXPECT_EQ(d->windowTitle(), QStringLiteral("家庭账簿 — 2000年度 — 数据处理"));
  ExpectButtons(d, {{"cmdBackUp", "账套数据表处理", "对数据进行保存和恢复处理。"},
                    {"cmdNenjiUpdate", "年底结转", "年底结转处理。"},
                    {"cmdOutData", "单月数据表备份", "对每月的数据进行备份处理。"},
                    {"cmdInData", "单月数据表恢复", "恢复指定月份的数据。"},
                    {"cmdConverter", "中日文版数据变换处理", "进行中文版数据输出和日文版数据读入处理。"}});
  EXPECT_EQ(d->lblReadMe->text(),
            QStringLiteral("数据处理就是对账套数据进行备份和恢复操作。\r\n\r\n会计年度变更时，选择年底结转进行处理。"));
  d->close();
  EXPECT_TRUE(menu->isVisible());
  // No message box may have appeared during the whole test; on failure Boxes() lists the texts
  // that did.
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
}

TEST_F(Menus, OnlyAPlainXLeavesAMenu) {
  // For a menu, with the given button focused, this sends X with Shift, Ctrl or Alt, then 1, 9 and
  // S, and requires that the menu stays visible and the main window stays hidden after each key.
  // Only an unmodified X then returns to the main window.
  auto check = [&](MenuScreen* m, QPushButton* focused) {
    ASSERT_NE(m, nullptr);
    focused->setFocus();
    struct Key {
      Qt::Key key;
      Qt::KeyboardModifiers mods;
    };
    for (const Key& k : {Key{Qt::Key_X, Qt::ShiftModifier}, Key{Qt::Key_X, Qt::ControlModifier},
                         Key{Qt::Key_X, Qt::AltModifier}, Key{Qt::Key_1, Qt::NoModifier},
                         Key{Qt::Key_9, Qt::NoModifier}, Key{Qt::Key_S, Qt::NoModifier}}) {
      QTest::keyClick(focused, k.key, k.mods);
      Settle();
      EXPECT_TRUE(m->isVisible()) << m->objectName().toStdString() << " " << k.key;
    }
    EXPECT_FALSE(menu->isVisible());
    // X alone, whatever Caps Lock makes of its text.
    QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_X, QStringLiteral("X"), Qt::NoModifier);
    Settle();
    EXPECT_TRUE(menu->isVisible());
  };
  SyokiSetMenu* s = Open<SyokiSetMenu>();
  check(s, s->cmdTekiyou);
  // Once it has left, the menu can no longer be found, so each Open creates a fresh menu.
  EXPECT_EQ(ui::Screen::find<SyokiSetMenu>(), nullptr);
  InOutMenu* l = Open<InOutMenu>();
  check(l, l->cmdLirun);
  EXPECT_EQ(ui::Screen::find<InOutMenu>(), nullptr);
  SaveUpdateMenu* d = Open<SaveUpdateMenu>();
  check(d, d->cmdConverter);
  EXPECT_EQ(ui::Screen::find<SaveUpdateMenu>(), nullptr);
  // The close box takes the same way back.
  Open<InOutMenu>()->close();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
}

// Opens a menu, presses one of its buttons and closes the screen it opened:
// the menu must be hidden (or visible but disabled) meanwhile and come back
// with its caption unchanged.
TEST_F(Menus, EachOpenedScreenBringsItsMenuBack) {
  // From here on, the menu buttons open a StandInScreen, which records what it was loaded with.
  LinkStandIns();
  struct Case {
    // Open chooses the menu type from this number.
    int menu;  // 0 settings, 1 ledger, 2 data processing
    const char* button;
    // The StandInScreen records what it was loaded with. For example, the company-information
    // button loads it with "edit", and the day-entry button with "create LedgerMenu".
    const char* choices;  // the choices the screen loads with; "-" none
    // Only the password button keeps its menu in sight but disabled; every other button hides its
    // menu.
    bool disables;
  };
  const Case cases[] = {
      {0, "cmdKaisyaJoho", "edit", false},         {0, "cmdKisyuZandaka", "-", false},
      {0, "cmdKanjyoKamoku", "-", false},          {0, "cmdSiwake", "-", false},
      {0, "cmdTekiyou", "-", false},               {0, "cmdPassword", "-", true},
      {1, "cmdInpSokko", "create LedgerMenu", false}, {1, "cmdSiwakeNikki", "-", false},
      {1, "cmdSoukanjo", "-", false},              {1, "cmdHojo", "-", false},
      {1, "cmdTaisyakuTaisyo", "-", false},        {1, "cmdSonekiKeisan", "-", false},
      {1, "cmdZichan", "-", false},                {1, "cmdLirun", "-", false},
      {2, "cmdBackUp", "-", false},                {2, "cmdNenjiUpdate", "-", false},
      {2, "cmdOutData", "-", false},               {2, "cmdInData", "-", false},
      {2, "cmdConverter", "-", false},
  };
  for (const Case& c : cases) {
    MenuScreen* m = c.menu == 0 ? static_cast<MenuScreen*>(Open<SyokiSetMenu>())
                    : c.menu == 1 ? static_cast<MenuScreen*>(Open<InOutMenu>())
                                  : static_cast<MenuScreen*>(Open<SaveUpdateMenu>());
    ASSERT_NE(m, nullptr);
    const QString caption = m->windowTitle();
    QTest::mouseClick(Button(m, c.button), Qt::LeftButton);
    StandInScreen* s = ui::Screen::find<StandInScreen>();
    ASSERT_NE(s, nullptr) << c.button;
    EXPECT_TRUE(s->isVisible()) << c.button;
    EXPECT_EQ(StandInScreen::choicesAtLoad, QString(c.choices)) << c.button;
    // When the case disables, the menu is visible and the next check also requires it to be
    // disabled. Otherwise the menu is hidden and the next check holds trivially.
    EXPECT_EQ(m->isVisible(), c.disables) << c.button;
    EXPECT_FALSE(m->isEnabled() && c.disables) << c.button;
    EXPECT_FALSE(menu->isVisible());
    s->close();
    Settle();
    // After the opened screen closes and events settle, the menu must be shown and enabled again
    // with its caption unchanged, while the main window stays hidden.
    EXPECT_TRUE(m->isVisible()) << c.button;
    EXPECT_TRUE(m->isEnabled()) << c.button;
    EXPECT_EQ(m->windowTitle(), caption) << c.button;
    EXPECT_FALSE(menu->isVisible());
    // Going back to the main window here lets the next case's Open press a main-window button
    // again.
    m->cmdBack->click();
    EXPECT_TRUE(menu->isVisible());
  }
  EXPECT_TRUE(boxes.seen().empty()) << Boxes().toStdString();
}

TEST_F(Menus, AScreenWhoseLoadFailedBringsItsMenuBack) {
  LinkStandIns();
  // Every StandInScreen load now fails, so a pressed button leaves no screen open.
  StandInScreen::loadSucceeds = false;
  InOutMenu* m = Open<InOutMenu>();
  QTest::mouseClick(m->cmdSoukanjo, Qt::LeftButton);
  // The menu is hidden before the load is tried, so it has to be shown again once the failed
  // screen is gone.
  EXPECT_FALSE(m->isVisible());  // the handler has hidden the menu first
  Settle();
  EXPECT_EQ(ui::Screen::find<StandInScreen>(), nullptr);
  EXPECT_TRUE(m->isVisible());
  EXPECT_FALSE(menu->isVisible());

  // So does a dialog that disables it.
  SyokiSetMenu* s = (m->close(), Open<SyokiSetMenu>());
  // Loads still fail here. The password screen, which disables its opener, must still leave the
  // settings menu visible and enabled afterwards.
  QTest::mouseClick(s->cmdPassword, Qt::LeftButton);
  Settle();
  EXPECT_TRUE(s->isVisible());
  EXPECT_TRUE(s->isEnabled());
}

TEST_F(Menus, UnlinkedButtonsAndAFailedVoucherRangeOpenNothing) {
  InOutMenu* m = Open<InOutMenu>();
  // A button to a screen nobody linked names it in a box: never a button
  // that just does nothing.
  const std::pair<QPushButton*, QString> unlinked[] = {{m->cmdInpSokko, shell::screens::InpSokkoSiwake},
                                                       {m->cmdSoukanjo, shell::screens::prtSoukanjoMotocho},
                                                       {m->cmdLirun, shell::screens::prtLirun}};
  // Each button, unlinked, raises exactly one box naming its screen in the escaped exception text,
  // and the menu stays open.
  for (const auto& [b, screen] : unlinked) {
    boxes.clear();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(Boxes(), ui::EscapedExceptionText(QStringLiteral("画面“%1”没有连接。").arg(screen)));
    EXPECT_TRUE(m->isVisible());
  }

  // The voucher range cannot be read: its box, and the menu stays.
  boxes.clear();
  LinkStandIns();
  // Renaming the voucher table makes the voucher-range read fail before any screen is loaded.
  Prepare(QStringLiteral("ALTER TABLE T_SIWAKE RENAME TO GONE"));
  QTest::mouseClick(m->cmdInpSokko, Qt::LeftButton);
  ASSERT_EQ(boxes.seen().size(), 1u);
  // The box names the routine that failed, and StandInScreen::loads staying at 0 shows that the
  // day-entry screen was never opened.
  EXPECT_TRUE(boxes.texts()[0].endsWith(QStringLiteral("(GetMinMaxSiwakeDenCode)"))) << Boxes().toStdString();
  EXPECT_EQ(StandInScreen::loads, 0);
  EXPECT_TRUE(m->isVisible());
}

TEST_F(Menus, AMenuMadeVisibleByAReturningScreenStillLeadsToTheMainWindow) {
  // The books record screen, opened by the main window for a preset set,
  // returns to the settings menu, which was never opened.
  menu->hide();
  // The settings menu is shown directly while the main window is hidden, as a returning screen
  // would show it. Its back button must still bring the main window back.
  SyokiSetMenu* s = shell::ShowSyokiSetMenu();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isVisible());
  EXPECT_EQ(s->windowTitle(), QStringLiteral("家庭账簿 — 2000年度 — 基础设置"));
  s->cmdBack->click();
  EXPECT_TRUE(menu->isVisible());

  // The day sheet returning to the ledger menu does the same.
  menu->hide();
  // Closing the ledger menu, shown the same way, also brings the main window back.
  shell::ShowInOutMenu()->close();
  EXPECT_TRUE(menu->isVisible());
}

TEST_F(Menus, TheHelpScreenBringsTheDaySheetBack) {
  // A stand-in for the day sheet opens the help screen from its help button.
  auto* daySheet = ui::Screen::open<StandInScreen>(menu.get());
  // The help screen is closed three ways in turn: way 0 uses the back button, way 1 the close box
  // and way 2 the X key. After each, the help screen must be gone and the day sheet visible again.
  for (int way = 0; way < 3; ++way) {
    auto* help = ui::Screen::open<shell::Manyual>(daySheet);
    EXPECT_FALSE(daySheet->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("家庭账簿 — 2000年度 — 帮助"));
    EXPECT_EQ(help->cmdBack->text(), QStringLiteral("返回上一页(X)"));
    EXPECT_TRUE(help->cmdBack->toolTip().isEmpty());
    // The shipped picture of the day sheet, at its own size.
    ASSERT_FALSE(help->Image1->pixmap().isNull());
    // The picture must be shown at its own pixel size, so any scaling fails this check.
    EXPECT_EQ(help->Image1->pixmap().size(), QSize(794, 547));
    if (way == 0) help->cmdBack->click();
    else if (way == 1) help->close();
    else QTest::keyClick(help->cmdBack, Qt::Key_X);
    Settle();
    EXPECT_EQ(ui::Screen::find<shell::Manyual>(), nullptr) << way;
    EXPECT_TRUE(daySheet->isVisible()) << way;
  }
}

}  // namespace
