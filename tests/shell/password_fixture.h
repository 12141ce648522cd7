#pragma once
// The password's stored forms in a fresh database file, for the store's
// tests and the screen's.
#include <gtest/gtest.h>

#include "fixtures/test_database.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "shell/password_store.h"

namespace quilbo::testing {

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
    else Store(shell::ProtectPassword(QStringLiteral("AB12CD")), QString());
  }
  shell::StoredPassword Stored() {
    shell::StoredPassword stored;
    EXPECT_TRUE(shell::ReadStoredPassword(stored, QStringLiteral("Form_Load")).ok());
    return stored;
  }

  TestDatabase t;
};

}  // namespace quilbo::testing
