// The program password: the stored forms against what is typed, and the
// screen driven as the user drives it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "fixtures/test_database.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/ui/InputBoxes.h"
#include "screen_platform/ui/messages.h"
#include "shell/screens/Password.h"
#include "shell/password_store.h"

using namespace quilbo;
using namespace quilbo::shell;

namespace {

class PasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quilbo::Run() = RunState{};
  }

  void Store(QString p1, QString p2) {
    if (p1.isNull()) p1 = QStringLiteral("");
    if (p2.isNull()) p2 = QStringLiteral("");
    t.connection().exec(QStringLiteral("UPDATE T_TUKISIMECHECK SET DATEYM = ? WHERE CID = 'P1'"), {p1});
    t.connection().exec(QStringLiteral("UPDATE T_TUKISIMECHECK SET DATEYM = ? WHERE CID = 'P2'"), {p2});
  }
  // The stored state by name: "empty", "plain" ("ab12cd" as an earlier
  // installation split it) or "protected" (the same password hashed).
  void Prepare(const QString& state) {
    if (state == u"empty") Store(QString(), QString());
    else if (state == u"plain") Store(QStringLiteral("AB12"), QStringLiteral("CD"));
    else Store(ProtectPassword(QStringLiteral("AB12CD")), QString());
  }
  StoredPassword Stored() { return ReadStoredPassword(); }

  quilbo::testing::TestDatabase t;
  ui::MessageRecorder boxes;
};

// The close as the screen runs it: the boxes shown, the outcome given.
PasswordOutcome Close(const QString& current, const QString& next, const QString& confirm) {
  PasswordOutcome outcome = PasswordOutcome::Failed;
  ui::ShowResult(ClosePasswordScreen(current, next, confirm, outcome));
  return outcome;
}

}  // namespace

TEST_F(PasswordTest, StoredStateAgainstInput) {
  const QString kRight = QStringLiteral(" ab12Cd ");
  struct Case {
    const char* state;
    const char* input;
    QString current, next, confirm;
    PasswordOutcome outcome;
  };
  using O = PasswordOutcome;
  const QString empty;
  const Case cases[] = {
      // Nothing stored: the empty current password matches.
      {"empty", "right", empty, QStringLiteral("new1"), QStringLiteral("NEW1 "), O::Stored},
      {"empty", "wrong", QStringLiteral("x"), QStringLiteral("new1"), QStringLiteral("new1"), O::WrongCurrent},
      {"empty", "differing", empty, QStringLiteral("new1"), QStringLiteral("new2"), O::Mismatch},
      {"empty", "empty", empty, empty, empty, O::Stored},
      {"plain", "right", kRight, QStringLiteral("new1"), QStringLiteral("new1"), O::Stored},
      {"plain", "wrong", QStringLiteral("AB12C"), QStringLiteral("new1"), QStringLiteral("new1"), O::WrongCurrent},
      {"plain", "differing", kRight, QStringLiteral("new1"), QStringLiteral("new"), O::Mismatch},
      {"plain", "empty", empty, empty, empty, O::WrongCurrent},
      {"protected", "right", kRight, QStringLiteral("new1"), QStringLiteral("new1"), O::Stored},
      {"protected", "wrong", QStringLiteral("AB12CE"), QStringLiteral("new1"), QStringLiteral("new1"), O::WrongCurrent},
      {"protected", "differing", kRight, QStringLiteral("new1"), QStringLiteral("new2"), O::Mismatch},
      {"protected", "empty", empty, empty, empty, O::WrongCurrent},
  };
  for (const Case& c : cases) {
    const QString state = QString::fromLatin1(c.state);
    SCOPED_TRACE(std::string(c.state) + " × " + c.input);
    Prepare(state);
    const StoredPassword before = Stored();
    EXPECT_EQ(Close(c.current, c.next, c.confirm), c.outcome);
    const StoredPassword after = Stored();
    if (c.outcome != O::Stored) {
      EXPECT_EQ(after.p1, before.p1);
      EXPECT_EQ(after.p2, before.p2);
      continue;
    }
    EXPECT_EQ(after.p2, QString());
    if (NormalizePassword(c.next).isEmpty()) {
      EXPECT_TRUE(after.isEmpty());
      continue;
    }
    // The protected form: never the password itself, longer than the plain
    // form, matched by the normalised password only.
    EXPECT_FALSE(after.isPlain());
    EXPECT_FALSE(after.p1.contains(QStringLiteral("NEW1")));
    EXPECT_TRUE(after.p1.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(PasswordMatches(after, QStringLiteral(" new1")));
    EXPECT_FALSE(PasswordMatches(after, QStringLiteral("new")));
    EXPECT_FALSE(PasswordMatches(after, QString()));
  }
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(PasswordTest, EachStoreDrawsANewSaltAndMissingRowsAreMade) {
  t.connection().exec(QStringLiteral("DELETE FROM T_TUKISIMECHECK WHERE CID IN ('P1', 'P2')"));
  EXPECT_TRUE(Stored().isEmpty());
  StorePassword(QStringLiteral("SAME"));
  const QString first = Stored().p1;
  StorePassword(QStringLiteral("SAME"));
  EXPECT_NE(Stored().p1, first);
  EXPECT_EQ(t.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIMECHECK WHERE CID IN ('P1','P2')")).toInt(), 2);
}

TEST_F(PasswordTest, AFailedReadRefusesAndStoresNothing) {
  t.connection().exec(QStringLiteral("ALTER TABLE T_TUKISIMECHECK RENAME TO T_GONE"));
  EXPECT_EQ(Close(QString(), QStringLiteral("a"), QStringLiteral("a")), PasswordOutcome::Failed);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.seen()[0].text.endsWith(QStringLiteral("(check_password)")));
}

// The screen: the settings menu's opener stays visible and disabled while it
// is open and is enabled again however the screen closes.
TEST_F(PasswordTest, ScreenSetsThenChangesThePassword) {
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
