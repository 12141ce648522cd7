// The program password: the stored forms against what is typed.
#include <gtest/gtest.h>

#include "fixtures/result_texts.h"
#include "password_fixture.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "shell/password_store.h"

using namespace quilbo;
using namespace quilbo::shell;
using quilbo::testing::ResultTexts;

namespace {

using quilbo::testing::PasswordTest;

// The close as the screen runs it: the outcome given, the boxes its result
// carries.
PasswordOutcome Close(const QString& current, const QString& next, const QString& confirm,
                      QStringList* texts = nullptr) {
  // The outcome starts at Failed, so if ClosePasswordScreen leaves it unset the caller sees
  // Failed.
  PasswordOutcome outcome = PasswordOutcome::Failed;
  const Result result = ClosePasswordScreen(current, next, confirm, outcome);
  // If the caller asks for nothing, the result must carry no box texts, so an unexpected message
  // fails the test.
  if (texts) *texts = ResultTexts(result);
  else EXPECT_TRUE(ResultTexts(result).isEmpty());
  return outcome;
}

}  // namespace

TEST_F(PasswordTest, StoredStateAgainstInput) {
  // The text with spaces around it and mixed case matches the stored AB12CD, in both the split
  // plain form and the hashed form. This shows that typed input is trimmed and upper-cased before
  // it is compared.
  const QString kRight = QStringLiteral(" ab12Cd ");
  struct Case {
    const char* state;
    const char* input;
    QString current, next, confirm;
    PasswordOutcome outcome;
  };
  using O = PasswordOutcome;
  const QString empty;
  // Each case lists, in order, the stored state, the input label, the current/next/confirm texts
  // and the expected outcome. "NEW1 " confirming "new1" counts as a match after normalising. With
  // a password stored, an empty current password counts as wrong.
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
    // Any outcome other than Stored must leave both rows exactly as they were.
    if (c.outcome != O::Stored) {
      EXPECT_EQ(after.p1, before.p1);
      EXPECT_EQ(after.p2, before.p2);
      continue;
    }
    // Storing always clears the second row, so a plain password split over both rows cannot
    // survive a store.
    EXPECT_EQ(after.p2, QString());
    // An empty new password, after normalising, removes the password instead of storing a hash.
    if (NormalizePassword(c.next).isEmpty()) {
      EXPECT_TRUE(after.isEmpty());
      continue;
    }
    // The protected form: never the password itself, longer than the plain
    // form, matched by the normalised password only.
    EXPECT_FALSE(after.isPlain());
    EXPECT_FALSE(after.p1.contains(QStringLiteral("NEW1")));
    EXPECT_TRUE(after.p1.startsWith(QStringLiteral("$argon2id$")));
    // " new1" matches because it normalises to the stored NEW1, while "new" and the empty text do
    // not.
    EXPECT_TRUE(PasswordMatches(after, QStringLiteral(" new1")));
    EXPECT_FALSE(PasswordMatches(after, QStringLiteral("new")));
    EXPECT_FALSE(PasswordMatches(after, QString()));
  }
}

TEST_F(PasswordTest, EachStoreDrawsANewSaltAndMissingRowsAreMade) {
  // Both password rows are deleted. Reading then gives an empty password, and storing must create
  // the rows again.
  t.connection().exec(QStringLiteral("DELETE FROM T_TUKISIMECHECK WHERE CID IN ('P1', 'P2')"));
  EXPECT_TRUE(Stored().isEmpty());
  StorePassword(QStringLiteral("SAME"));
  const QString first = Stored().p1;
  StorePassword(QStringLiteral("SAME"));
  // Storing the same password twice gives different stored texts, because each store uses a new
  // salt.
  EXPECT_NE(Stored().p1, first);
  // Two rows afterwards shows that the first store created the missing rows and the second reused
  // them instead of adding more.
  EXPECT_EQ(t.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIMECHECK WHERE CID IN ('P1','P2')")).toInt(), 2);
}

TEST_F(PasswordTest, AFailedReadRefusesAndStoresNothing) {
  // With the table renamed, the read of the stored password fails before anything is compared or
  // written.
  t.connection().exec(QStringLiteral("ALTER TABLE T_TUKISIMECHECK RENAME TO T_GONE"));
  QStringList texts;
  EXPECT_EQ(Close(QString(), QStringLiteral("a"), QStringLiteral("a"), &texts), PasswordOutcome::Failed);
  ASSERT_EQ(texts.size(), 1);
  // The single box names the routine whose read failed.
  EXPECT_TRUE(texts[0].endsWith(QStringLiteral("(check_password)")));
}
