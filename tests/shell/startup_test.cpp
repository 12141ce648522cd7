// Start-up without a window: the connection ladder and the lock beside the
// database file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/other_program.h"
#include "fixtures/test_database.h"
#include "other_books.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "shell/startup.h"

using namespace quilbo;

TEST(ConnectionLadder, AtMostThreeOpensAndACancelledDialogRefusesAtOnce) {
  struct Case {
    int failures;       // opens that fail before one succeeds
    bool dialogAnswer;  // the set-up dialog: OK or Cancel
    bool connected;
    int attempts;
    QList<bool> registrations;  // silent flag of each registration
  };
  const Case cases[] = {
      {0, true, true, 1, {}},
      {1, true, true, 2, {true}},  // the silent registration's own result is ignored
      {2, false, false, 2, {true, false}},
      {2, true, true, 3, {true, false}},
      {3, true, false, 3, {true, false}},
  };
  for (const Case& c : cases) {
    int opens = 0;
    QList<bool> registrations;
    shell::ConnectionSteps steps;
    steps.open = [&] {
      if (++opens <= c.failures) throw db::DbError(-1, QStringLiteral("no data source"));
    };
    steps.registerDataSource = [&](bool silent) {
      registrations << silent;
      return silent ? false : c.dialogAnswer;
    };
    int attempts = 0;
    EXPECT_EQ(shell::RunConnectionLadder(steps, &attempts), c.connected) << c.failures;
    EXPECT_EQ(attempts, c.attempts) << c.failures;
    EXPECT_EQ(opens, c.attempts) << c.failures;
    EXPECT_EQ(registrations, c.registrations) << c.failures;
  }
}

// Another program holds the file (a write or an exclusive transaction)
// when the start-up's open meets it: the file is there and the data source
// names it, so the ladder ends at once with the file in use (the screen
// asks to try again or to end). Registering the data source again, silently
// or through the set-up dialog, would be no answer to it.
TEST(ConnectionLadder, AFileHeldByAnotherProgramIsInUseNeverRegisteredAgain) {
  quilbo::testing::TestDatabase t;
  using Holds = quilbo::testing::OtherProgram::Holds;
  for (const Holds holds : {Holds::WriteLock, Holds::Exclusive}) {
    SCOPED_TRACE(holds == Holds::Exclusive ? "exclusive" : "write");
    t.connection().close();
    quilbo::testing::OtherProgram other(t.databasePath(), holds);
    ASSERT_TRUE(other.held());
    const shell::ConnectionSteps real = shell::RunConnectionSteps(t.folder(), [](db::DataSourceInfo&) { return true; });
    int opens = 0;
    QList<bool> registrations;
    shell::ConnectionSteps steps;
    // The start-up's open and its first write to the books, which is the
    // first statement that needs the file itself.
    steps.open = [&] {
      ++opens;
      real.open();
      db::Transaction tx(t.connection());
      t.connection().exec(QStringLiteral("DELETE FROM WK_COMPANY"));
    };
    steps.registerDataSource = [&](bool silent) {
      registrations << silent;
      return real.registerDataSource(silent);
    };
    const Result r = shell::ConnectThroughLadder(steps, QStringLiteral("Form_Load"));
    EXPECT_TRUE(r.isDatabaseInUse());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(registrations, QList<bool>());
  }
}

// The data source is the user's, shared by every installation. Another
// installation starting at the moment this one has checked it re-points it
// at its own file before this one opens it: this one still ends connected
// to its own file, and the other's file keeps its bytes.
TEST(ConnectionLadder, ADataSourceRepointedAfterTheCheckStillOpensTheOwnFile) {
  quilbo::testing::TestDatabase t;
  t.connection().close();
  const QString otherFolder = t.folder() + QStringLiteral("other/");
  const QString other = quilbo::testing::MakeOtherBooks(otherFolder);
  const auto contents = quilbo::testing::FileBytes;
  const QByteArray otherBefore = contents(other);
  ASSERT_TRUE(db::RegisterDataSource(true, db::DefaultDataSource(otherFolder)));
  const QByteArray otherIni = contents(t.odbcIniPath());
  // Another program rewrites odbc.ini as a file; another installation of
  // this program registers the source through unixODBC.
  const struct {
    const char* how;
    std::function<void()> repoint;
  } ways[] = {
      {"the file rewritten",
       [&] {
         QFile f(t.odbcIniPath());
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(otherIni);
       }},
      {"registered through unixODBC",
       [&] { ASSERT_TRUE(db::RegisterDataSource(true, db::DefaultDataSource(otherFolder))); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    ASSERT_TRUE(db::RegisterDataSource(true, db::DefaultDataSource(t.folder())));
    int repointed = 0;
    shell::SetDataSourceCheckedHook([&] {
      if (repointed++ == 0) way.repoint();
    });
    struct RemoveHook {
      ~RemoveHook() { shell::SetDataSourceCheckedHook({}); }
    } removeHook;
    int dialogs = 0;
    const bool connected = shell::RunConnectionLadder(shell::RunConnectionSteps(t.folder(), [&](db::DataSourceInfo&) {
      ++dialogs;
      return true;
    }));
    EXPECT_TRUE(connected);
    EXPECT_GE(repointed, 1);
    EXPECT_EQ(dialogs, 0);
    ASSERT_TRUE(t.connection().isOpen());
    EXPECT_EQ(QFileInfo(t.connection().databasePath()).canonicalFilePath().toStdString(),
              QFileInfo(t.databasePath()).canonicalFilePath().toStdString());
    EXPECT_EQ(t.connection().scalar(QStringLiteral("SELECT COMPANY FROM T_COMP_MAIN WHERE CID = '01'")).toString(),
              QStringLiteral("家庭账簿"))
        << "connected to the other installation's books";
    t.connection().close();
    EXPECT_TRUE(contents(other) == otherBefore);
  }
}

// The lock beside the database file: a second holder is refused while the
// first lives; a lock left by a process that is gone is taken over.
TEST(DatabaseLock, OneHolderAtATimeAndAStaleLockIsTakenOver) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Ruzuzi.mdb");
  auto inChild = [&](bool stayUntilTold) {
    int ready[2], done[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      const char taken = shell::LockDatabaseFile(file) == shell::DatabaseLock::Taken ? 1 : 0;
      (void)!::write(ready[1], &taken, 1);
      char c;
      if (stayUntilTold) (void)!::read(done[0], &c, 1);
      ::_exit(0);  // never unlocks: a crash leaves the file behind
    }
    char taken = 0;
    EXPECT_EQ(::read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 1);
    return std::make_pair(child, done[1]);
  };
  // A live holder.
  auto [holder, tell] = inChild(true);
  EXPECT_EQ(shell::LockDatabaseFile(file), shell::DatabaseLock::HeldByAnother);
  (void)!::write(tell, "x", 1);
  ::waitpid(holder, nullptr, 0);
  // Its lock file stays behind, naming a process that is gone.
  EXPECT_TRUE(QFileInfo::exists(shell::DatabaseLockPath(file)));
  EXPECT_EQ(shell::LockDatabaseFile(file), shell::DatabaseLock::Taken);
  shell::UnlockDatabaseFile();
  EXPECT_FALSE(QFileInfo::exists(shell::DatabaseLockPath(file)));
}
