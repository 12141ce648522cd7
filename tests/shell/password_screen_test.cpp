// The password screen driven as the user drives it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "password_fixture.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/messages.h"
#include "shell/screens/Password.h"
#include "shell/password_store.h"

using namespace quilbo;
using namespace quilbo::shell;

namespace {

class PasswordScreenTest : public quilbo::testing::PasswordTest {
 protected:
  ui::MessageRecorder boxes;
};

}  // namespace

// The screen: the settings menu's opener stays visible and disabled while it
// is open and is enabled again however the screen closes.
TEST_F(PasswordScreenTest, ScreenSetsThenChangesThePassword) {
  QWidget opener;
  opener.show();

  // Set mode: no current-password box; a ninth character is not taken.
  auto* screen = ui::Screen::open<Password>(&opener, ui::OpenerMode::Disable);
  EXPECT_FALSE(opener.isEnabled());
  EXPECT_EQ(screen->mode(), PasswordMode::Set);
  EXPECT_EQ(screen->windowTitle(), QStringLiteral("设置密码"));
  EXPECT_EQ(screen->lblTital->text(), QStringLiteral("设置密码"));
  EXPECT_TRUE(screen->txtPassword0->isHidden());
  EXPECT_EQ(screen->lblPassword1->text(), QStringLiteral("密码"));
  EXPECT_EQ(screen->lblPassword2->text(), QStringLiteral("确认密码"));
  EXPECT_EQ(screen->txtPassword1->echoMode(), QLineEdit::Password);
  EXPECT_EQ(screen->cmdOk->text(), QStringLiteral("OK"));  // the screen's own caption
  QTest::keyClicks(screen->txtPassword1, QStringLiteral("abcdefghij"));
  EXPECT_EQ(screen->txtPassword1->text(), QStringLiteral("abcdefgh"));
  EXPECT_EQ(boxes.seen().size(), 2u);  // each key past the limit is refused with a message
  boxes.clear();
  QTest::keyClicks(screen->txtPassword2, QStringLiteral("ABCDEFGH"));
  QTest::mouseClick(screen->cmdOk, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(opener.isEnabled());
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_TRUE(PasswordMatches(Stored(), QStringLiteral("abcdefgh")));

  // Change mode, closed by the close box with a confirmation that differs.
  screen = ui::Screen::open<Password>(&opener, ui::OpenerMode::Disable);
  EXPECT_EQ(screen->mode(), PasswordMode::Change);
  EXPECT_EQ(screen->windowTitle(), QStringLiteral("修改密码"));
  EXPECT_FALSE(screen->txtPassword0->isHidden());
  EXPECT_EQ(screen->lblPassword1->text(), QStringLiteral("新密码"));
  QTest::keyClicks(screen->txtPassword0, QStringLiteral("abcdefgh"));
  QTest::keyClicks(screen->txtPassword1, QStringLiteral("x1"));
  QTest::keyClicks(screen->txtPassword2, QStringLiteral("x2"));
  screen->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(opener.isEnabled());
  EXPECT_EQ(boxes.texts(),
            QStringList{QStringLiteral("新密码与确认新密码不匹配，密码不能修改。\n\n返回初期画面。")});
  EXPECT_TRUE(PasswordMatches(Stored(), QStringLiteral("ABCDEFGH")));

  // A wrong current password is refused; the right one with both new boxes
  // empty removes the password, and the next visit is in set mode again.
  boxes.clear();
  screen = ui::Screen::open<Password>(&opener, ui::OpenerMode::Disable);
  QTest::mouseClick(screen->cmdOk, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("现在使用中的密码不正确，密码不能修改。\n\n返回初期画面。")});
  EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
  EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Exclamation);
  screen = ui::Screen::open<Password>(&opener, ui::OpenerMode::Disable);
  QTest::keyClicks(screen->txtPassword0, QStringLiteral("abcdefgh"));
  QTest::mouseClick(screen->cmdOk, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Stored().isEmpty());
  screen = ui::Screen::open<Password>(&opener, ui::OpenerMode::Disable);
  EXPECT_EQ(screen->mode(), PasswordMode::Set);
  screen->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
