#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "fixtures/default_vfs.h"
#include "fixtures/immutable_file.h"
#include "fixtures/other_program.h"
#include "fixtures/test_database.h"
#include "other_books.h"
#include "platform/db/db_error.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "screen_platform/ui/messages.h"
#include "shell/screens/MainMenu.h"
#include "shell/screens/frmOpenscr.h"
#include "shell/startup.h"

using namespace quilbo;
using quilbo::testing::TestDatabase;
using shell::MainMenu;

namespace {

const QString kRefusal = QStringLiteral("数据库连接出现错误，系统无法启动。");
const QString kBackupQuestion = QStringLiteral("系统自动进行数据备份，要执行吗?");

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    quilbo::Run() = RunState{};
  }

  std::unique_ptr<MainMenu> Start(const QString& appFolder = {}) {
    MainMenu::Options o;
    o.appFolder = appFolder.isEmpty() ? t.folder() : appFolder;
    o.confirm = [this](db::DataSourceInfo&) {
      ++dialogs;
      return dialogAnswer;
    };
    o.endProgram = [this] { ++ends; };
    o.resetNowYearData = [this](const QString& from, const QString& to, const QString& end) {
      restored << from << to << end;
      restoreLabel = menu->controlsForTests().lblMessage->isHidden() ? QString() : menu->controlsForTests().lblMessage->text();
      quilbo::Run().NowYearLoaded = returnSucceeds;
    };
    auto m = std::make_unique<MainMenu>(o);
    menu = m.get();
    m->Form_Load();
    return m;
  }

  // Changes the database before start-up, beside the program's connection.
  void Prepare(const QString& sql, const QVariantList& params = {}) {
    db::Connection side;
    side.openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;").arg(t.databasePath()));
    side.exec(sql, params);
  }
  qint64 Count(const QString& sql) { return t.connection().scalar(sql).toLongLong(); }

  static void ExpectSetButtons(MainMenu& m, bool enabled) {
    for (QPushButton* b : {m.controlsForTests().cmdSyokiSet, m.controlsForTests().cmdInOutsyori, m.controlsForTests().cmdSokkoInp, m.controlsForTests().cmdSave})
      EXPECT_EQ(b->isEnabled(), enabled) << b->objectName().toStdString();
    EXPECT_TRUE(m.controlsForTests().cmdNewKaisyaJoho->isEnabled());
    EXPECT_TRUE(m.controlsForTests().cmdEnd->isEnabled());
  }

  TestDatabase t{false};
  ui::MessageRecorder boxes;
  MainMenu* menu = nullptr;
  int dialogs = 0;
  bool dialogAnswer = true;
  int ends = 0;
  QStringList restored;
  QString restoreLabel;
  bool returnSucceeds = true;
};

}  // namespace

TEST_F(Startup, FirstRunRegistersSilentlyAndLoadsTheFirstSet) {
  auto m = Start();
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "Database"), t.databasePath());
  EXPECT_TRUE(t.connection().isOpen());
  const RunState& run = quilbo::Run();
  EXPECT_EQ(run.StartupStatus, 0);
  EXPECT_EQ(run.AppFolder, t.folder());
  EXPECT_TRUE(run.NowYearLoaded);

  // The preset sets in CID order with their numeric ids; the first current.
  ASSERT_EQ(m->controlsForTests().cmbRuzuziData->count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m->controlsForTests().cmbRuzuziData->itemData(i).toInt(), i + 1);
  EXPECT_EQ(m->controlsForTests().cmbRuzuziData->currentIndex(), 0);
  EXPECT_EQ(m->controlsForTests().cmbRuzuziData->currentText(), QStringLiteral("家庭账簿"));
  EXPECT_EQ(m->controlsForTests().lblKaisyaName->text(), QStringLiteral("家庭账簿"));
  EXPECT_EQ(run.CurrentCID, QStringLiteral("01"));
  EXPECT_EQ(run.PeriodLabel, QStringLiteral("2000年度"));
  EXPECT_FALSE(m->loading());
  ExpectSetButtons(*m, true);
  EXPECT_EQ(m->controlsForTests().lblReadMe->text(), shell::ReadMeText());
  EXPECT_TRUE(m->controlsForTests().lblReadMe->text().startsWith(QStringLiteral("☆用户须知\r\n")));
  EXPECT_TRUE(m->controlsForTests().lblMessage->isHidden());

  // WK_COMPANY holds the current set; its months are built.
  EXPECT_EQ(t.connection().scalar("SELECT CID FROM WK_COMPANY").toString(), QStringLiteral("01"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM WK_COMPANY"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_DAY_INPUT WHERE CID = '01'"), 12);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '01'"), 13);

  // The splash reached 100 and is hidden, still loaded.
  EXPECT_EQ(m->splash()->Progress->value(), 100);
  EXPECT_TRUE(m->splash()->Status->text().isEmpty());
  EXPECT_TRUE(m->splash()->isHidden());
}

TEST_F(Startup, ACancelledDialogRefusesWithoutAThirdAttempt) {
  // The registered file's folder does not exist, so no open can succeed.
  dialogAnswer = false;
  auto m = Start(t.folder() + QStringLiteral("missing/"));
  EXPECT_EQ(dialogs, 1);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, kRefusal);
  EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Exclamation);
  EXPECT_EQ(boxes.seen()[0].buttons, ui::Buttons::Ok);
  EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
  EXPECT_EQ(quilbo::Run().StartupStatus, 1);
  EXPECT_FALSE(t.connection().isOpen());
  EXPECT_EQ(m->controlsForTests().cmbRuzuziData->count(), 0);
  EXPECT_TRUE(m->controlsForTests().lblReadMe->text().isEmpty());
  ExpectSetButtons(*m, false);
  EXPECT_FALSE(m->splash()->isHidden());

  // Closing ends the program without the backup question.
  boxes.clear();
  m->show();
  m->controlsForTests().cmdEnd->click();
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(ends, 1);
}

TEST_F(Startup, AMissingDatabaseFileIsRefusedAndNeverCreated) {
  // The program folder exists but its database file is gone (the user
  // deleted it to start again): whether the data source is not registered
  // yet, registered by this program, or registered by an earlier
  // installation without NoCreat, no open may create an empty file.
  struct Case {
    const char* name;
    QByteArray odbcIni;  // the user odbc.ini before start-up; %1 the missing file
  };
  const Case cases[] = {
      {"not registered", ""},
      {"registered with NoCreat=1", "[Vesk Ruzuzi]\nDriver=SQLite3\nDatabase=%1\nBigInt=1\nNoCreat=1\n"},
      {"registered without NoCreat", "[Vesk Ruzuzi]\nDriver=SQLite3\nDatabase=%1\nBigInt=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = t.folder() + QStringLiteral("empty/");
    const QString file = folder + QStringLiteral("Ruzuzi.mdb");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile ini(t.odbcIniPath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QString::fromUtf8(c.odbcIni).arg(file).toUtf8());
    ini.close();
    boxes.clear();
    dialogs = 0;
    quilbo::Run() = RunState{};

    auto m = Start(folder);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(boxes.texts(), QStringList{kRefusal});
    EXPECT_EQ(quilbo::Run().StartupStatus, 1);
    EXPECT_FALSE(t.connection().isOpen());
    EXPECT_FALSE(QFile::exists(file));
    // The registration made by the ladder keeps it that way.
    EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "NoCreat"), QStringLiteral("1"));
    EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "Database"), file);
  }
}

// A second installation (the program copied to another folder) finds the
// user's data source registered by the first one, naming the first one's
// file. It opens its own books, registered again for them silently, with
// the keys the registration always has; the other books stay untouched,
// without even a lock file beside them.
TEST_F(Startup, ADataSourceNamingAnotherFolderIsRegisteredAgainForTheProgramsOwnFile) {
  const QString otherFolder = t.folder() + QStringLiteral("other/");
  const QString other = quilbo::testing::MakeOtherBooks(otherFolder);
  const auto contents = quilbo::testing::FileBytes;
  const QByteArray otherBefore = contents(other);
  const QDateTime otherModified = QFileInfo(other).lastModified();
  QFile ini(t.odbcIniPath());
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write(QStringLiteral("[Vesk Ruzuzi]\nDriver=SQLite3\nDatabase=%1\nUID=Vesk\nBigInt=1\nNoCreat=1\nTimeout=2000\n")
                .arg(other)
                .toUtf8());
  ini.close();

  auto m = Start();
  EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(quilbo::Run().StartupStatus, 0);
  ASSERT_TRUE(t.connection().isOpen());
  EXPECT_EQ(QFileInfo(t.connection().databasePath()).canonicalFilePath(), QFileInfo(t.databasePath()).canonicalFilePath());
  EXPECT_EQ(m->controlsForTests().cmbRuzuziData->itemText(0), QStringLiteral("家庭账簿"));
  EXPECT_TRUE(QFileInfo::exists(shell::DatabaseLockPath(t.databasePath())));
  EXPECT_FALSE(QFileInfo::exists(shell::DatabaseLockPath(other)));
  const QStringList registered = {"Database", "Driver", "UID", "BigInt", "NoCreat", "Timeout"};
  QStringList values;
  for (const QString& key : registered) values << db::ReadDataSourceAttribute("Vesk Ruzuzi", key);
  EXPECT_EQ(values, (QStringList{t.databasePath(), "SQLite3", "Vesk", "1", "1", "2000"}));

  m.reset();
  shell::UnlockDatabaseFile();
  t.connection().close();
  EXPECT_EQ(contents(other), otherBefore);
  EXPECT_EQ(QFileInfo(other).lastModified(), otherModified);
}

namespace {
// The files SQLite opens while this is its default file system (for
// connections opened after it is made): the database files a start-up
// opened, whatever it closed again.
class OpenedFiles : public quilbo::testing::DefaultVfsWrapper {
 public:
  OpenedFiles() : quilbo::testing::DefaultVfsWrapper("quilbo_opened_files") {
    vfs_.xOpen = &Open;
    active_ = this;
    install();
  }
  // Close every connection opened through it first.
  ~OpenedFiles() { active_ = nullptr; }
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;

  // The opened names in folder (main files and journals alike).
  QStringList in(const QString& folder) const {
    QStringList found;
    for (const QString& name : names_)
      if (QFileInfo(name).absolutePath() == QFileInfo(folder + QStringLiteral("x")).absolutePath()) found << name;
    return found;
  }

 private:
  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    OpenedFiles& me = *active_;
    if (name) me.names_ << QString::fromUtf8(name);
    return me.base_->xOpen(me.base_, name, file, flags, outFlags);
  }

  static inline OpenedFiles* active_ = nullptr;
  QStringList names_;
};

// Another installation's books at other, which registered the user's data
// source for them as it started; the file's bytes as they were.
QByteArray PlaceOtherInstallation(const QString& other) {
  EXPECT_TRUE(QDir().mkpath(QFileInfo(other).absolutePath()));
  quilbo::testing::CopyFreshDatabase(other);
  EXPECT_TRUE(db::RegisterDataSource(true, db::DefaultDataSource(QFileInfo(other).absolutePath())));
  QFile f(other);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// With the data source naming another installation's file, the start-up
// registers it again for its own before it opens anything: its first open
// is of its own file, and the other is never opened.
TEST_F(Startup, ADataSourceNamingAnotherFileOpensTheOwnFileAtTheFirstAttempt) {
  const QString other = t.folder() + QStringLiteral("other/Ruzuzi.mdb");
  PlaceOtherInstallation(other);
  int attempts = 0;
  {
    OpenedFiles opened;
    EXPECT_TRUE(shell::RunConnectionLadder(shell::RunConnectionSteps(t.folder(), [this](db::DataSourceInfo&) {
                                             ++dialogs;
                                             return dialogAnswer;
                                           }),
                                           &attempts));
    EXPECT_EQ(QFileInfo(t.connection().databasePath()).canonicalFilePath(), QFileInfo(t.databasePath()).canonicalFilePath());
    t.connection().close();
    EXPECT_EQ(opened.in(t.folder() + QStringLiteral("other/")), QStringList());
  }
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(db::ReadDataSourceAttribute("Vesk Ruzuzi", "Database"), t.databasePath());
}

// The data source names another installation's file and cannot be
// registered again (odbc.ini cannot be written): the start-up refuses,
// saying so, before it opens either file. The other file is never opened,
// locked or written; the registration stays as it was.
TEST_F(Startup, ADataSourceThatCannotBeRegisteredAgainRefusesAndLeavesTheOtherFileAlone) {
  const QString other = t.folder() + QStringLiteral("other/Ruzuzi.mdb");
  const QByteArray otherBefore = PlaceOtherInstallation(other);
  const QDateTime otherModified = QFileInfo(other).lastModified();
  QFile ini(t.odbcIniPath());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray iniBefore = ini.readAll();
  ini.close();
  ASSERT_TRUE(quilbo::testing::SetImmutable(t.odbcIniPath(), true)) << "cannot make odbc.ini unwritable here";
  std::unique_ptr<MainMenu> m;
  QStringList openedOther;
  {
    OpenedFiles opened;
    m = Start();
    openedOther = opened.in(t.folder() + QStringLiteral("other/"));
    t.connection().close();
  }
  ASSERT_TRUE(quilbo::testing::SetImmutable(t.odbcIniPath(), false));
  EXPECT_EQ(openedOther, QStringList());
  EXPECT_EQ(boxes.texts(), QStringList{shell::DataSourceOfAnotherFileText("Vesk Ruzuzi", other, t.databasePath())})
      << boxes.texts().join(" | ").toStdString();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Quilbo"));
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(quilbo::Run().StartupStatus, 1);
  EXPECT_EQ(m->controlsForTests().cmbRuzuziData->count(), 0);
  ExpectSetButtons(*m, false);
  EXPECT_FALSE(QFileInfo::exists(shell::DatabaseLockPath(other)));
  EXPECT_FALSE(QFileInfo::exists(shell::DatabaseLockPath(t.databasePath())));
  QFile f(other);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), otherBefore);
  EXPECT_EQ(QFileInfo(other).lastModified(), otherModified);
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_EQ(ini.readAll(), iniBefore);
}

TEST_F(Startup, TheCurrentSetComesFromWkCompanyElseTheFirst) {
  struct Case {
    const char* wkCompany;  // CID in WK_COMPANY before start-up, "" for none
    const char* current;
    int index;
  };
  const Case cases[] = {
      {"03", "03", 2},
      {"77", "01", 0},  // a set no longer in T_COMP_MAIN: the first set
      {"", "01", 0},
  };
  for (const Case& c : cases) {
    Prepare("DELETE FROM WK_COMPANY");
    if (*c.wkCompany) Prepare("INSERT INTO WK_COMPANY (CID, COMPANY) VALUES (?, 'x')", {QString(c.wkCompany)});
    auto m = Start();
    EXPECT_EQ(quilbo::Run().StartupStatus, 0) << c.wkCompany;
    EXPECT_EQ(quilbo::Run().CurrentCID, QString(c.current)) << c.wkCompany;
    EXPECT_EQ(m->controlsForTests().cmbRuzuziData->count(), 9) << c.wkCompany;
    EXPECT_EQ(m->controlsForTests().cmbRuzuziData->currentIndex(), c.index) << c.wkCompany;
    EXPECT_EQ(m->controlsForTests().lblKaisyaName->text(), m->controlsForTests().cmbRuzuziData->currentText());
    EXPECT_EQ(t.connection().scalar("SELECT CID FROM WK_COMPANY").toString(), QString(c.current));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WK_COMPANY"), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '%1'").arg(c.current)), 13);
    t.connection().close();
  }
  EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join(" | ").toStdString();
}

TEST_F(Startup, PeriodLabelsOfACompanyAndAPerson) {
  struct Case {
    const char* gkbn;
    const char* nendosu;
    const char* kisyu;
    const char* label;
  };
  const Case cases[] = {
      {"1", "3", "2024/04/01", "第 3 期"},
      {"0", "3", "2024/04/01", "2024年度"},
      {"", "1", "2009/01/01", "2009年度"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quilbo::PeriodLabelOf(c.gkbn, c.nendosu, c.kisyu), QString::fromUtf8(c.label)) << c.label;

  // Through start-up: a company in its third period.
  Prepare("UPDATE T_COMP_MAIN SET GKBN = '1', NENDOSU = 3, KISYU = '2024/04/01', KIMATU = '2025/03/31' "
          "WHERE CID = '02'");
  Prepare("INSERT INTO WK_COMPANY (CID) VALUES ('02')");
  auto m = Start();
  EXPECT_EQ(quilbo::Run().PeriodLabel, QStringLiteral("第 3 期"));
  EXPECT_EQ(t.connection().scalar("SELECT MIN(INYM) FROM T_DAY_INPUT WHERE CID = '02'").toString(),
            QStringLiteral("2024/04"));
  EXPECT_EQ(t.connection().scalar("SELECT MAX(INYM) FROM T_DAY_INPUT WHERE CID = '02'").toString(),
            QStringLiteral("2025/03"));
}

TEST_F(Startup, NoSetsAtAll) {
  Prepare("DELETE FROM T_COMP_MAIN");
  auto m = Start();
  EXPECT_TRUE(boxes.seen().empty()) << boxes.texts().join(" | ").toStdString();
  const RunState& run = quilbo::Run();
  EXPECT_EQ(run.StartupStatus, 0);
  EXPECT_EQ(run.CurrentCID, QStringLiteral("没有"));
  EXPECT_TRUE(run.PeriodLabel.isEmpty());
  EXPECT_EQ(m->controlsForTests().cmbRuzuziData->count(), 0);
  ExpectSetButtons(*m, false);
  // The month routines did not run; the load committed and the splash went.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_TUKISIME"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_DAY_INPUT"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_TUKISIMECHECK"), 2);
  EXPECT_FALSE(t.connection().inTransaction());
  EXPECT_TRUE(m->splash()->isHidden());
}

TEST_F(Startup, AFailedLoadRollsBackAndLeavesNoSetOnScreen) {
  Prepare("INSERT INTO WK_COMPANY (CID, COMPANY) VALUES ('02', 'old')");
  Prepare("DROP TABLE T_TUKISIME");
  auto m = Start();
  // The month routine's own box, then set_start's with nothing pending.
  ASSERT_EQ(boxes.seen().size(), 2u) << boxes.texts().join(" | ").toStdString();
  EXPECT_TRUE(boxes.texts()[0].endsWith(QStringLiteral("(SetTukisimeData)")));
  EXPECT_EQ(boxes.texts()[1], QStringLiteral("0\n(set_start)"));
  const RunState& run = quilbo::Run();
  EXPECT_EQ(run.StartupStatus, 2);
  EXPECT_EQ(run.CurrentCID, QStringLiteral("没有"));
  EXPECT_EQ(m->controlsForTests().cmbRuzuziData->count(), 0);
  EXPECT_TRUE(m->controlsForTests().lblKaisyaName->text().isEmpty());
  ExpectSetButtons(*m, false);
  EXPECT_FALSE(m->splash()->isHidden());
  // Nothing of the load survives.
  EXPECT_FALSE(t.connection().inTransaction());
  EXPECT_EQ(t.connection().scalar("SELECT COMPANY FROM WK_COMPANY").toString(), QStringLiteral("old"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_DAY_INPUT"), 0);

  // The exit after a failed load closes the connection without a question.
  boxes.clear();
  m->show();
  m->close();
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_FALSE(t.connection().isOpen());
  EXPECT_EQ(ends, 1);
}

TEST_F(Startup, TheSplashRefusesTheUsersClose) {
  auto m = Start();
  shell::frmOpenscr* splash = m->splash();
  splash->show();
  splash->windowHandle()->close();  // the window's own close box
  EXPECT_TRUE(splash->isVisible());
  splash->close();
  EXPECT_TRUE(splash->isVisible());
  splash->closeByProgram();  // the program's, at its end
  EXPECT_FALSE(splash->isVisible());
}

// The year check and the backup at exit are data maintenance's own unless
// others are handed in: the year check gets the current set, the backup at
// exit the program folder, the set's name, the window and its label with the
// backup text. Nothing has to be handed in: without them the backup is
// written all the same.
TEST_F(Startup, TheYearCheckAndTheExitBackupAreDataMaintenancesUnlessHandedIn) {
  for (const bool handed : {true, false}) {
    SCOPED_TRACE(handed ? "handed in" : "none");
    QStringList checked;
    QStringList backups;
    MainMenu::Options o;
    o.appFolder = t.folder();
    o.confirm = [](db::DataSourceInfo&) { return true; };
    o.endProgram = [this] { ++ends; };
    if (handed) {
      o.previousYearSwitchedIn = [&](const QString& cid) {
        checked << cid;
        return false;
      };
      o.backUpAtExit = [&](const shell::ExitBackup& b) {
        backups << b.appFolder << b.setName << b.messageLabel->text();
        EXPECT_EQ(b.window, menu);
        EXPECT_EQ(b.messageLabel, menu->controlsForTests().lblMessage);
      };
    }
    auto m = std::make_unique<MainMenu>(o);
    menu = m.get();
    m->Form_Load();
    EXPECT_TRUE(quilbo::Run().NowYearLoaded);
    EXPECT_EQ(checked, handed ? QStringList({"01"}) : QStringList());
    m->show();
    boxes.clear();
    boxes.answerNext(ui::Answer::Yes);
    m->controlsForTests().cmdEnd->click();
    EXPECT_EQ(boxes.texts(), handed ? QStringList({kBackupQuestion})
                                    : QStringList({kBackupQuestion, QStringLiteral("数据备份成功！")}));
    EXPECT_EQ(backups, handed ? QStringList({t.folder(), QStringLiteral("家庭账簿"), QStringLiteral("数 据 备 份 中 ！！")})
                              : QStringList());
    EXPECT_EQ(QDir(t.folder() + QStringLiteral("Data/家庭账簿")).exists(), !handed);
  }
}

TEST_F(Startup, ExitAsksForTheBackupAndEnds) {
  for (ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
    auto m = Start();
    m->show();
    boxes.clear();
    boxes.answerNext(answer);
    bool labelAtNotice = false;
    const ui::Presenter recorder = ui::SetPresenter([&](const ui::MessageRequest& r) {
      if (r.text == QStringLiteral("数据备份成功！")) labelAtNotice = m->controlsForTests().lblMessage->isVisible();
      return recorder(r);
    });
    m->controlsForTests().cmdEnd->click();
    ui::SetPresenter(recorder);
    EXPECT_FALSE(labelAtNotice);  // the backup has ended: its working label is gone
    ASSERT_GE(boxes.seen().size(), 1u);
    const ui::MessageRequest& q = boxes.seen()[0];
    EXPECT_EQ(q.text, kBackupQuestion);
    EXPECT_EQ(q.icon, ui::Icon::Exclamation);
    EXPECT_EQ(q.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(q.defaultButton, ui::Answer::No);
    EXPECT_EQ(q.title, QStringLiteral("Quilbo"));
    const QDir data(t.folder() + QStringLiteral("Data/家庭账簿"));
    if (answer == ui::Answer::Yes) {
      EXPECT_EQ(boxes.texts(), QStringList({kBackupQuestion, QStringLiteral("数据备份成功！")}));
      EXPECT_EQ(data.entryList(QDir::Files).size(), 24);  // the 23 files and their set record
    } else {
      EXPECT_EQ(boxes.seen().size(), 1u);
      EXPECT_FALSE(data.exists());
    }
    EXPECT_FALSE(t.connection().isOpen());
    EXPECT_TRUE(m->controlsForTests().lblMessage->isHidden());
  }
  EXPECT_EQ(ends, 2);
}

TEST_F(Startup, ExitWithThePreviousYearLoadedPutsTheCurrentYearBackFirst) {
  auto m = Start();
  quilbo::Run().NowYearLoaded = false;
  m->show();
  m->close();
  EXPECT_EQ(restored, QStringList({"2000/01", "2000/12", "2000/12/31"}));
  EXPECT_EQ(restoreLabel, QStringLiteral("本 年 度 数 据 自 动 恢 复 中 ！！"));
  EXPECT_EQ(boxes.texts(), QStringList({kBackupQuestion}));
  EXPECT_EQ(ends, 1);
}

// A return that fails leaves the previous year in the tables: the backup at
// exit would put it over the last good backup of the current year.
TEST_F(Startup, ExitAfterAFailedReturnDoesNotBackUpThePreviousYear) {
  auto m = Start();
  quilbo::Run().NowYearLoaded = false;
  returnSucceeds = false;
  m->show();
  m->close();
  EXPECT_EQ(restored.size(), 3);
  ASSERT_EQ(boxes.texts().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("这次不进行自动备份"))) << boxes.texts()[0].toStdString();
  EXPECT_EQ(ends, 1);
}

// A run that ended with the previous year switched in (a crash) left that
// year in the working tables: the next start must not take it for the
// current year, so the year-end stays closed and the exit puts the current
// year back.
TEST_F(Startup, APreviousYearLeftSwitchedInIsFoundAtStart) {
  Prepare("INSERT INTO BT_COMP_MAIN SELECT * FROM T_COMP_MAIN");
  Prepare("INSERT INTO QUILBO_YEAR_SWITCH (CID) SELECT CID FROM T_COMP_MAIN");
  auto m = Start();
  EXPECT_EQ(quilbo::Run().StartupStatus, 0);
  EXPECT_FALSE(quilbo::Run().NowYearLoaded);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("上次结束时正在使用上一年度的数据")));
  boxes.clear();
  m->show();
  m->close();
  EXPECT_EQ(restored.size(), 3);
}

// Another program holds the database file in a write transaction while the
// program starts: within the driver's timeout the user is told plainly and
// chooses. 重试 after the file is free lists the sets; 取消 ends the run.
// Never an empty main window for books that are there.
TEST_F(Startup, AFileHeldByAnotherProgramAsksToTryAgainOrEnd) {
  for (const ui::Answer answer : {ui::Answer::Retry, ui::Answer::Cancel}) {
    SCOPED_TRACE(answer == ui::Answer::Retry ? "retry" : "cancel");
    ends = 0;
    auto other = std::make_unique<quilbo::testing::OtherProgram>(t.databasePath());
    ASSERT_TRUE(other->held());
    std::vector<ui::MessageRequest> seen;
    const ui::Presenter previous = ui::SetPresenter([&](const ui::MessageRequest& r) {
      seen.push_back(r);
      if (answer == ui::Answer::Retry) other->finish();
      return answer;
    });
    auto m = Start();
    QCoreApplication::processEvents();
    ui::SetPresenter(previous);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                           "请等那个程序用完后单击“重试”；单击“取消”结束本系统。")
                                .arg(t.databasePath()));
    EXPECT_EQ(seen[0].buttons, ui::Buttons::RetryCancel);
    EXPECT_EQ(seen[0].title, QStringLiteral("Quilbo"));
    if (answer == ui::Answer::Retry) {
      EXPECT_EQ(quilbo::Run().StartupStatus, 0);
      EXPECT_EQ(m->controlsForTests().cmbRuzuziData->count(), 9);
      EXPECT_EQ(quilbo::Run().CurrentCID, QStringLiteral("01"));
      ExpectSetButtons(*m, true);
      EXPECT_EQ(ends, 0);
      m->show();
      boxes.answerNext(ui::Answer::No);
      m->close();
    } else {
      EXPECT_EQ(ends, 1);
      EXPECT_FALSE(t.connection().isOpen());
    }
    other.reset();
  }
}

// Another program holds the file, in a write or an exclusive transaction,
// while the program starts: the file is there and the data source names
// it, so the start-up asks to try again or to end, and neither registers
// the data source again (which would drop a key the user gave it) nor shows
// the driver's set-up dialog.
TEST_F(Startup, AFileHeldAtStartIsAskedAboutNeverRegisteredAgain) {
  // The lines of odbc.ini without blanks around "=" and without empty
  // lines.
  auto iniNow = [&] {
    QFile f(t.odbcIniPath());
    QStringList lines;
    if (!f.open(QIODevice::ReadOnly)) return lines;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
      if (!line.trimmed().isEmpty()) lines << line.simplified().replace(QStringLiteral(" = "), QStringLiteral("="));
    return lines;
  };
  using Holds = quilbo::testing::OtherProgram::Holds;
  for (const Holds holds : {Holds::WriteLock, Holds::Exclusive}) {
    SCOPED_TRACE(holds == Holds::Exclusive ? "exclusive" : "write");
    // Registered for this file through unixODBC (whose reads are then
    // fresh), with a key of the user's that a registration drops.
    ASSERT_TRUE(db::RegisterDataSource(true, db::DefaultDataSource(t.folder())));
    ASSERT_TRUE(db::WriteDataSourceAttribute("Vesk Ruzuzi", "Description", QStringLiteral("我的账簿")));
    const QStringList registered = iniNow();
    ASSERT_TRUE(registered.contains(QStringLiteral("Description=我的账簿"))) << registered.join(u'|').toStdString();
    quilbo::Run() = RunState{};
    ends = 0;
    dialogs = 0;
    quilbo::testing::OtherProgram other(t.databasePath(), holds);
    ASSERT_TRUE(other.held());
    QStringList seen;
    const ui::Presenter previous = ui::SetPresenter([&](const ui::MessageRequest& r) {
      seen << r.text;
      return ui::Answer::Cancel;
    });
    auto m = Start();
    QCoreApplication::processEvents();
    ui::SetPresenter(previous);
    EXPECT_EQ(seen, QStringList{QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                               "请等那个程序用完后单击“重试”；单击“取消”结束本系统。")
                                    .arg(t.databasePath())});
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(iniNow().join(u'|').toStdString(), registered.join(u'|').toStdString());
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(t.connection().isOpen());
    m.reset();
    shell::UnlockDatabaseFile();
  }
}

// A database file, or the folder it lies in, that cannot be written: the
// start-up says which and what to do, in place of the driver's own text,
// and lists no set.
TEST_F(Startup, AFileOrFolderThatCannotBeWrittenIsSaidSo) {
  const QString path = t.databasePath();
  const QString folder = QFileInfo(path).absolutePath();
  const struct {
    const char* what;
    QString target;
    mode_t mode;
    QString start;  // of the box's text
  } cases[] = {
      {"file", path, 0444, QStringLiteral("数据库文件“%1”是只读的，本系统不能写入数据。\n请让这个文件可以写入").arg(path)},
      {"folder", folder, 0555, QStringLiteral("数据库文件所在的文件夹“%1”不能写入").arg(folder)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The superuser writes whatever the modes say: for it, the refusal
    // SQLite gives everyone else is raised by triggers.
    const bool superuser = ::geteuid() == 0;
    for (const char* event : {"INSERT", "DELETE"})
      if (superuser)
        Prepare(QStringLiteral("CREATE TRIGGER readonly_%1 BEFORE %1 ON WK_COMPANY "
                               "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END")
                    .arg(QString::fromLatin1(event)));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(c.target).constData(), &st), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(c.target).constData(), c.mode), 0);
    boxes.clear();
    auto m = Start();
    ::chmod(QFile::encodeName(c.target).constData(), st.st_mode & 07777);
    t.connection().close();
    if (superuser)
      for (const char* event : {"INSERT", "DELETE"}) Prepare(QStringLiteral("DROP TRIGGER readonly_%1").arg(QString::fromLatin1(event)));
    ASSERT_EQ(boxes.seen().size(), 1u) << boxes.texts().join("\n").toStdString();
    EXPECT_TRUE(boxes.texts()[0].startsWith(c.start)) << boxes.texts()[0].toStdString();
    EXPECT_FALSE(boxes.texts()[0].contains(QStringLiteral("readonly"))) << boxes.texts()[0].toStdString();
    EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(m->controlsForTests().cmbRuzuziData->count(), 0);
    EXPECT_EQ(quilbo::Run().StartupStatus, 2);
    ExpectSetButtons(*m, false);
    m.reset();
    shell::UnlockDatabaseFile();
    quilbo::Run() = RunState{};
  }
}
