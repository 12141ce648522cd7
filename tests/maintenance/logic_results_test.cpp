// The maintenance logic shows no box (its test program links no widget
// library): a refused restore, month export or import, or compaction comes
// back as a result carrying the message and the procedure its screen names
// in the standard error box.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>

#include "fixtures/other_program.h"
#include "fixtures/write_fault.h"
#include "ledger/monthly_totals.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/backup_writer.h"
#include "maintenance/compaction.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/month_files.h"
#include "maintenance/restore.h"
#include "maintenance/restore_load.h"
#include "maintenance/year_end.h"
#include "maintenance/year_end_internal.h"
#include "month_fixture.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/db/file_problem.h"
#include "shell/company_record.h"

namespace quilbo::testing {
namespace {


TEST_F(MonthFiles, RefusalsComeBackAsResultsWithoutABox) {
  const QString db = conn().databasePath();
  const int chartFields = maintenance::ReadCatalogue(conn()).front().fieldCount;
  struct Case {
    const char* what;
    std::function<Result()> run;
    Report expected;
  };
  const Case cases[] = {
      {"a restore whose first file has a short line",
       [&] {
         WriteBytes(Folder() + "T_001.txt", "\"004\"\r\n");
         maintenance::BooksRecordState state;
         return maintenance::RestoreSet(quilbo::Run().CurrentCID, Folder(), 23, state);
       },
       {Report::Kind::StandardError, -1,
        QStringLiteral("文件“T_001.txt”第 1 行：字段数为 1 个，应为 %1 个。").arg(chartFields),
        QStringLiteral("write_data_to_table")}},
      {"a month export into a folder that is not there",
       [&] { return maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder() + "missing/", Month("2024年5月")); },
       {Report::Kind::StandardError, -1,
        QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(Folder() + "missing/")),
        QStringLiteral("cmdStart_Click")}},
      {"a compaction whose copy's name is taken",
       [&] {
         WriteBytes(maintenance::CompactedCopyPath(db), "someone's file");
         return maintenance::CompactDatabase(conn());
       },
       {Report::Kind::StandardError, -1,
        QStringLiteral("文件“%1”已经存在。").arg(QDir::toNativeSeparators(maintenance::CompactedCopyPath(db))),
        QStringLiteral("CompactDB")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    const Result r = c.run();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
    EXPECT_FALSE(r);
    ASSERT_EQ(r.reports().size(), 1u);
    EXPECT_EQ(r.reports()[0].kind, c.expected.kind);
    EXPECT_EQ(r.reports()[0].number, c.expected.number);
    EXPECT_EQ(r.reports()[0].text, c.expected.text);
    EXPECT_EQ(r.reports()[0].procedure, c.expected.procedure);
  }
}

// Every file and folder under folder, hidden ones included, each file with
// a checksum of its bytes; none under a path beginning with skipped.
QStringList TreeSnapshot(const QString& folder, const QString& skipped = QString()) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!skipped.isEmpty() && path.startsWith(skipped)) continue;
    out << path + (QFileInfo(path).isDir()
                       ? QStringLiteral("/")
                       : QStringLiteral(" ") + QString::fromLatin1(
                                                   QCryptographicHash::hash(ReadBytes(path), QCryptographicHash::Sha1).toHex()));
  }
  out.sort();
  return out;
}

// Another program holding the database file, for writing (BEGIN IMMEDIATE:
// reads go on) or exclusively (BEGIN EXCLUSIVE: reads wait too), whatever
// statement of an operation meets the hold first, a read or a write: the
// operation comes back as the file in use (one that asks itself asks to
// try again, and declined, is cancelled), with no box, the books and the
// folders as they were. An operation that only reads goes on under a write
// hold.
TEST_F(MonthFiles, EveryOperationMeetsAFileAnotherProgramHoldsAsInUse) {
  using Holds = OtherProgram::Holds;
  const QString app = Folder() + "app/";
  ASSERT_TRUE(QDir().mkpath(app));
  const QString previousApp = quilbo::Run().AppFolder;
  quilbo::Run().AppFolder = app;
  quilbo::Run().NowYearLoaded = true;
  // An archived year before the loaded one, for the switch to it.
  conn().exec("INSERT INTO BT_COMP_MAIN SELECT * FROM T_COMP_MAIN WHERE CID = '51'");
  conn().exec("UPDATE BT_COMP_MAIN SET KISYU = '2023/04/01', KIMATU = '2024/03/31', KISYUM = '2023/04' WHERE CID = '51'");
  const maintenance::FiscalYear year{QStringLiteral("2024/04/01"), QStringLiteral("2025/03/31")};
  const entry::DaySave day = Day("2024/05/18", {{"180", "7"}});
  int asked = 0;
  auto retry = [&] {
    ++asked;
    return false;
  };
  auto nothing = [] {};
  auto backUpTo = [](const QString& folder) {
    maintenance::BackupRequest request;
    request.folder = maintenance::BackupFolder::Chosen;
    request.chosenFolder = folder;
    request.showNotice = false;
    return maintenance::DataBackUp(quilbo::Run().CurrentCID, request);
  };
  struct Operation {
    const char* name;
    bool readsOnly;
    std::function<Result(const QString& folder)> prepare;  // before the hold
    std::function<Result(const QString& folder)> run;
    // The switch keeps the current year's copy it made before it met the
    // hold: the return needs it, whatever the load does.
    bool keepsItsCopy = false;
  };
  const Operation operations[] = {
      {"backup", true, {}, backUpTo},
      {"exit backup",
       true,
       {},
       [&](const QString&) {
         maintenance::BackupRequest request;
         request.folder = maintenance::BackupFolder::Data;
         request.appFolder = app;
         request.showNotice = false;
         return maintenance::DataBackUp(quilbo::Run().CurrentCID, request);
       }},
      {"restore", false, backUpTo,
       [&](const QString& folder) {
         maintenance::BooksRecordState state;
         maintenance::RestoreQuestions q;
         q.working = q.waiting = nothing;
         q.replaceBooks = [](const maintenance::FolderContents&) { return true; };
         q.retryWhileInUse = retry;
         return maintenance::RestoreFromFolder(quilbo::Run().CurrentCID, folder, state, q);
       }},
      {"month export",
       false,
       {},
       [&](const QString& folder) {
         return maintenance::WriteMonthPair(quilbo::Run().CurrentCID, folder, Month("2024年5月"));
       }},
      {"month import", false,
       [&](const QString& folder) {
         return maintenance::WriteMonthPair(quilbo::Run().CurrentCID, folder, Month("2024年4月"));
       },
       [&](const QString& folder) {
         return maintenance::ImportMonthFiles(quilbo::Run().CurrentCID, folder, Month("2024年4月"),
                                              [](const QString&) { return true; });
       }},
      {"exchange export",
       true,
       {},
       [](const QString& folder) { return maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, folder); }},
      {"exchange import", false,
       [](const QString& folder) { return maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, folder); },
       [&](const QString& folder) {
         maintenance::EditionImportQuestions q;
         q.working = q.waiting = q.resumed = nothing;
         q.retryWhileInUse = retry;
         return maintenance::ImportEditionFromFolder(quilbo::Run().CurrentCID, folder,
                                                     maintenance::CharacterList::Japanese, q);
       }},
      {"year-end",
       false,
       {},
       [&](const QString&) {
         maintenance::YearEndQuestions q;
         q.backedUp = q.start = [] { return true; };
         q.closeBeforeItEnds = [](const QString&) { return true; };
         q.working = q.waiting = nothing;
         q.retryWhileInUse = retry;
         return maintenance::CloseYear(quilbo::Run().CurrentCID, year, Money(), q);
       }},
      {"switch to the previous year",
       false,
       {},
       [&](const QString&) {
         maintenance::PreviousYearQuestions q;
         q.switchToPrevious = [] { return true; };
         q.working = q.waiting = q.loadEnded = nothing;
         q.retryCopyWhileInUse = q.retrySwitchWhileInUse = retry;
         return maintenance::SwitchToPreviousYear(quilbo::Run().CurrentCID, year, q);
       },
       true},
      {"return to the current year", false,
       [&](const QString&) {
         maintenance::BackupRequest request;
         request.folder = maintenance::BackupFolder::Temp;
         request.appFolder = app;
         request.rows = maintenance::BackupRows::CurrentYear;
         request.showNotice = false;
         return maintenance::DataBackUp(quilbo::Run().CurrentCID, request);
       },
       [&](const QString&) {
         return maintenance::ReturnToCurrentYearNow(quilbo::Run().CurrentCID, maintenance::CurrentYearFolder(app, "51"),
                                                    "2024/04", "2025/03", "2025/03/31");
       }},
      {"initialisation",
       false,
       {},
       [&](const QString&) { return maintenance::InitialiseYearDataNow(quilbo::Run().CurrentCID, year); }},
      {"compaction", false, {}, [&](const QString&) { return maintenance::CompactDatabase(conn()); }},
      {"day save",
       false,
       {},
       [&](const QString&) {
         Money closing;
         return entry::SaveDay("51", day, closing);
       }},
      {"start-up",
       false,
       {},
       [&](const QString&) {
         shell::StartupSets loaded;
         return shell::LoadStartupSets([](int, const QString&) {}, loaded);
       }},
  };
  for (const Holds holds : {Holds::WriteLock, Holds::Exclusive}) {
    for (const Operation& op : operations) {
      const bool exclusive = holds == Holds::Exclusive;
      SCOPED_TRACE(std::string(op.name) + (exclusive ? ", exclusive hold" : ", write hold"));
      const QString folder = Folder() + QString::fromUtf8(op.name) + (exclusive ? "-x/" : "-w/");
      ASSERT_TRUE(QDir().mkpath(folder));
      if (op.prepare) {
        ASSERT_TRUE(Reported(op.prepare(folder)));
      }
      const QString books = Everything();
      const QString skipped = op.keepsItsCopy ? app + "Temp" : QString();
      const QStringList files = TreeSnapshot(Folder(), skipped);
      const QByteArray fileBytes = ReadBytes(conn().databasePath());
      errors.clear();
      asked = 0;
      Result r;
      {
        OtherProgram other(conn().databasePath(), holds);
        ASSERT_TRUE(other.held());
        r = op.run(folder);
      }
      EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
      QStringList texts;
      for (const Report& box : r.reports()) texts << QString::number(box.number) + " " + box.text + "(" + box.procedure + ")";
      if (op.readsOnly && !exclusive) {
        EXPECT_TRUE(r.ok()) << texts.join(" | ").toStdString();
        continue;
      }
      // Asked, and declined: cancelled; else in use for the screen to ask.
      EXPECT_TRUE(asked == 1 ? r.isCancelled() : r.isDatabaseInUse()) << asked << " " << texts.join(" | ").toStdString();
      EXPECT_FALSE(r.ok());
      EXPECT_TRUE(r.reports().empty()) << texts.join(" | ").toStdString();
      EXPECT_FALSE(conn().inTransaction());
      EXPECT_EQ(Everything(), books);
      EXPECT_EQ(ReadBytes(conn().databasePath()), fileBytes);
      EXPECT_EQ(TreeSnapshot(Folder(), skipped), files);
    }
  }
  quilbo::Run().AppFolder = previousApp;
}

// The database file that can no longer be written while the program runs.
// SQLite says so as read-only, as a full disk, or, for a file it opened for
// writing whose medium went read-only or that was made immutable, as an
// I/O error. Whichever operation meets it names the file, the cause and
// what to do, the books unchanged: the day save in its one box, the
// restore and the year-end in their first box.
TEST_F(MonthFiles, AFileThatCannotBeWrittenIsNamedByTheOperationThatMeetsIt) {
  const QString path = conn().databasePath();
  const QString backup = Folder() + "backup/";
  ASSERT_TRUE(QDir().mkpath(backup));
  {
    maintenance::BackupRequest request;
    request.folder = maintenance::BackupFolder::Chosen;
    request.chosenFolder = backup;
    request.showNotice = false;
    ASSERT_TRUE(Reported(maintenance::DataBackUp(quilbo::Run().CurrentCID, request)));
  }
  conn().exec("DELETE FROM T_SI_MEISAI WHERE CID = '51' AND SIDAY = '2024/05/19'");
  const entry::DaySave day = Day("2024/05/18", {{"180", "7"}});
  const maintenance::FiscalYear year{QStringLiteral("2024/04/01"), QStringLiteral("2025/03/31")};

  // An I/O error on a file that is still writable on a disk with room: the
  // plain sentence, naming the file.
  const QString ioError = db::DatabaseIoErrorMessage(path, db::ReadWriteState(path),
                                                     db::ReadWriteState(QFileInfo(path).absolutePath()), false);
  EXPECT_TRUE(ioError.contains(QStringLiteral("“%1”").arg(QDir::toNativeSeparators(path))));
  EXPECT_TRUE(ioError.contains(QStringLiteral("输入/输出错误")));
  EXPECT_TRUE(ioError.contains(QStringLiteral("账簿没有任何改动")));
  const QString noJournal = db::DatabaseIoErrorMessage(path, db::ReadWriteState(path),
                                                       db::ReadWriteState(QFileInfo(path).absolutePath()), true);
  EXPECT_TRUE(noJournal.contains(QStringLiteral("“%1”").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()))));

  std::unique_ptr<WriteFault> fault;
  auto fullDisk = [&](bool on) {
    for (const char* event : {"INSERT", "DELETE"})
      conn().exec(on ? QStringLiteral("CREATE TEMP TRIGGER full_%1 BEFORE %1 ON T_SI_MEISAI "
                                      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                           .arg(QString::fromLatin1(event))
                     : QStringLiteral("DROP TRIGGER temp.full_%1").arg(QString::fromLatin1(event)));
  };
  struct Trouble {
    const char* what;
    std::function<void()> arrange, undo;
    QString message;
  };
  const Trouble troubles[] = {
      // The superuser writes a file whatever its mode says: the connection
      // is made read-only instead.
      {"read only", [&] { conn().exec("PRAGMA query_only = ON"); }, [&] { conn().exec("PRAGMA query_only = OFF"); },
       db::DatabaseReadOnlyMessage(path)},
      {"disk full", [&] { fullDisk(true); }, [&] { fullDisk(false); }, db::DatabaseDiskFullMessage(path)},
      {"I/O error",
       [&] {
         fault = std::make_unique<WriteFault>();
         conn().reopen();
         fault->arm();
       },
       [&] {
         fault->disarm();
         conn().close();
         fault.reset();
         conn().reopen();
       },
       ioError},
      // SQLite cannot create its journal beside the file: the folder is
      // named.
      {"journal not created",
       [&] {
         fault = std::make_unique<WriteFault>();
         conn().reopen();
         fault->armJournalOpen();
       },
       [&] {
         fault->disarm();
         conn().close();
         fault.reset();
         conn().reopen();
       },
       noJournal},
  };
  struct Operation {
    const char* name;
    std::function<Result()> run;
    Report::Kind kind;
    const char* procedure;
  };
  const Operation operations[] = {
      {"day save",
       [&] {
         Money closing;
         return entry::SaveDay("51", day, closing);
       },
       Report::Kind::Message, ""},
      {"restore",
       [&] {
         maintenance::BooksRecordState state;
         maintenance::RestoreQuestions q;
         q.working = q.waiting = [] {};
         q.replaceBooks = [](const maintenance::FolderContents&) { return true; };
         q.retryWhileInUse = [] { return false; };
         return maintenance::RestoreFromFolder(quilbo::Run().CurrentCID, backup, state, q);
       },
       Report::Kind::StandardError, "cmdLoalBack_Click"},
      {"year-end",
       [&] {
         maintenance::YearEndQuestions q;
         q.backedUp = q.start = [] { return true; };
         q.closeBeforeItEnds = [](const QString&) { return true; };
         q.working = q.waiting = [] {};
         q.retryWhileInUse = [] { return false; };
         return maintenance::CloseYear(quilbo::Run().CurrentCID, year, Money(), q);
       },
       Report::Kind::StandardError, "cmdJikkou_Click"},
  };
  for (const Trouble& t : troubles) {
    for (const Operation& op : operations) {
      SCOPED_TRACE(std::string(t.what) + ", " + op.name);
      const QString books = Everything();
      const auto record = Rows("T_COMP_MAIN", "CID = '51'");
      errors.clear();
      t.arrange();
      const Result r = op.run();
      t.undo();
      EXPECT_FALSE(r.ok());
      EXPECT_FALSE(r.isDatabaseInUse());
      ASSERT_FALSE(r.reports().empty());
      QStringList texts;
      for (const Report& box : r.reports()) texts << QString::number(box.number) + " " + box.text + "(" + box.procedure + ")";
      const Report& first = r.reports().front();
      EXPECT_EQ(first.text, t.message) << texts.join(" | ").toStdString();
      EXPECT_EQ(first.kind, op.kind);
      if (op.kind == Report::Kind::StandardError) {
        EXPECT_EQ(first.number, kOwnError);
        EXPECT_EQ(first.procedure, QString::fromLatin1(op.procedure));
      } else {
        EXPECT_EQ(r.reports().size(), 1u) << texts.join(" | ").toStdString();
      }
      EXPECT_FALSE(conn().inTransaction());
      EXPECT_EQ(Everything(), books);
      EXPECT_EQ(Rows("T_COMP_MAIN", "CID = '51'"), record);
    }
  }
}

// An I/O error inside the year's totals, which the year-end computes in its
// transaction, is the transaction owner's to tell: the totals pass it on
// rather than ending in "月次总计出现异常。", so the year-end's first box
// names the file and the disk.
TEST_F(MonthFiles, TheMonthTotalsPassAnIoErrorOnToTheirTransaction) {
  const QString path = conn().databasePath();
  const QString ioError = db::DatabaseIoErrorMessage(path, db::ReadWriteState(path),
                                                     db::ReadWriteState(QFileInfo(path).absolutePath()), false);
  const QString before = Everything();
  {
    WriteFault fault;
    conn().reopen();
    {
      db::Transaction tx(conn());
      fault.arm();
      try {
        const Result r = ledger::msum_main("51", "2024/04", "2025/03", ledger::SubAccountTotals::Complete);
        QStringList texts;
        for (const Report& box : r.reports()) texts << box.text;
        ADD_FAILURE() << "returned " << r.ok() << ": " << texts.join(" | ").toStdString();
      } catch (const Failure& e) {
        EXPECT_TRUE(e.isIoError()) << e.number() << " " << e.text().toStdString();
        const Result r = Result::error(e, QStringLiteral("cmdJikkou_Click"));
        ASSERT_EQ(r.reports().size(), 1u);
        EXPECT_EQ(r.reports()[0].text, ioError);
      }
      EXPECT_GT(fault.failures(), 0);
      fault.disarm();
    }
    conn().close();
  }
  conn().reopen();
  EXPECT_EQ(Everything(), before);
}

TEST_F(MonthFiles, AMonthImportRefusalIsCarriedNotShown) {
  ASSERT_TRUE(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月")));
  WriteBytes(Folder() + "Kaisha51_2024年5月.CSV", "");
  QFile::remove(Folder() + maintenance::MonthRecordName("Data51_2024年5月.CSV"));
  const Result r = maintenance::ImportMonthFiles(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"),
                                                 [](const QString&) { return true; });
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.isRefused());
  EXPECT_EQ(r.refusal(), QStringLiteral("File is NULL"));
  // The refusal is the only box.
  ASSERT_EQ(r.reports().size(), 1u);
  EXPECT_EQ(r.reports()[0].title, QStringLiteral("Warning"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

}  // namespace
}  // namespace quilbo::testing
