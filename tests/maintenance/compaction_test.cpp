// Compaction of database files as users have them: any name a file can
// have, private and read-only files, and the copy a killed compaction left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <cerrno>
#include <optional>

#include "fixtures/default_vfs.h"
#include "fixtures/immutable_file.h"
#include "fixtures/other_program.h"
#include "fixtures/result_texts.h"
#include "fixtures/sync_fault.h"
#include "fixtures/test_database.h"
#include "ledger/schema.h"
#include "maintenance/compaction.h"
#include "platform/db/datasource.h"
#include "platform/db/db_error.h"
#include "platform/db/file_problem.h"

using namespace quilbo;
using quilbo::testing::ResultTexts;

namespace {

class CompactionOnDisk : public ::testing::Test {
 protected:
  // A fresh database file moved to folder/name (both below a private
  // temporary folder) and the run's connection opened on it through the
  // registered data source, as the program opens it.
  QString Place(const QString& folder, const QString& name) {
    base_.reset();
    base_ = std::make_unique<quilbo::testing::TestDatabase>(false);
    const QString dir = base_->folder() + "books/" + folder;
    EXPECT_TRUE(QDir().mkpath(dir));
    const QString path = QDir(dir).filePath(name);
    EXPECT_TRUE(QFile::rename(base_->databasePath(), path));
    db::DataSourceInfo info = db::DefaultDataSource(dir);
    info.databasePath = path;
    EXPECT_TRUE(db::RegisterDataSource(true, info));
    db::DbConnection().open(db::MakeConnectionString(info.name, info.user, QString()));
    return path;
  }
  void TearDown() override { db::DbConnection().close(); }

  static qint64 Rows() {
    qint64 n = 0;
    for (const auto& t : schema::Tables())
      n += db::DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t.name)).toLongLong();
    return n;
  }
  static QStringList FilesBeside(const QString& path) {
    QStringList names = QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
  }
  static QByteArray Hash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  }
  static mode_t Mode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
  }

  std::unique_ptr<quilbo::testing::TestDatabase> base_;
};

}  // namespace

TEST_F(CompactionOnDisk, EveryNameAFileCanHave) {
  const struct {
    const char* folder;
    const char* name;
  } cases[] = {
      {"目录", "账簿.mdb"},          {"my books", "a b.mdb"},     {"x;y", "a;b.mdb"},
      {"{x}", "{b}.mdb"},           {"q'\"", "it's \"b\".mdb"}, {"k=v", "a=b;c={d}.mdb"},
      {"Database=x;", "Ruzuzi.mdb"}, {"old.DSN", "books.dsn.mdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Place(QString::fromUtf8(c.folder), QString::fromUtf8(c.name));
    ASSERT_TRUE(db::DbConnection().isOpen());
    const qint64 rows = Rows();
    const Result r = maintenance::CompactDatabase(db::DbConnection());
    EXPECT_TRUE(r.ok()) << ResultTexts(r).join("\n").toStdString();
    EXPECT_TRUE(ResultTexts(r).isEmpty()) << ResultTexts(r).join("\n").toStdString();
    EXPECT_TRUE(db::DbConnection().isOpen());
    EXPECT_EQ(db::DbConnection().databasePath(), path);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(FilesBeside(path), QStringList{QFileInfo(path).fileName()});
    db::DbConnection().close();
  }
}

TEST_F(CompactionOnDisk, ThePermissionsStayAndAReadOnlyFileIsRefused) {
  const struct {
    mode_t mode;
    bool compacted;
  } cases[] = {{0600, true}, {0640, true}, {0664, true}, {0444, false}, {0400, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const QString path = Place("modes", "Ruzuzi.mdb");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
    const QByteArray hash = Hash(path);
    const Result r = maintenance::CompactDatabase(db::DbConnection());
    EXPECT_EQ(r.ok(), c.compacted);
    EXPECT_EQ(Mode(path), c.mode);
    EXPECT_TRUE(db::DbConnection().isOpen());
    EXPECT_EQ(FilesBeside(path), QStringList{"Ruzuzi.mdb"});
    if (!c.compacted) {
      ASSERT_EQ(ResultTexts(r).size(), 1);
      EXPECT_EQ(ResultTexts(r)[0],
                db::StandardErrorText(-1, QStringLiteral("数据库文件“%1”是只读的，不能压缩。").arg(path), "CompactDB"));
      EXPECT_EQ(Hash(path), hash);
    }
    db::DbConnection().close();
  }
}

// A compaction ended between writing its copy and checking it (the
// process gone, as when the program is killed) leaves the copy behind; the
// next compaction removes it and compacts. A file of that name the
// program did not make is still refused and kept.
TEST_F(CompactionOnDisk, TheCopyOfAKilledCompactionGoesAForeignFileStays) {
  const QString path = Place("killed", "Ruzuzi.mdb");
  const QString copy = maintenance::CompactedCopyPath(path);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)maintenance::CompactDatabase(db::DbConnection(), [](const QString&) { ::_exit(0); });
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(QFileInfo::exists(copy));

  const qint64 rows = Rows();
  {
    const Result r = maintenance::CompactDatabase(db::DbConnection());
    EXPECT_TRUE(r.ok()) << ResultTexts(r).join("\n").toStdString();
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(FilesBeside(path), QStringList{"Ruzuzi.mdb"});
  }
  {
    QFile foreign(copy);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("someone's file");
    foreign.close();
    const Result r = maintenance::CompactDatabase(db::DbConnection());
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(ResultTexts(r).size(), 1);
    EXPECT_TRUE(ResultTexts(r)[0].contains(QStringLiteral("已经存在"))) << ResultTexts(r)[0].toStdString();
    EXPECT_EQ(Hash(copy), QCryptographicHash::hash("someone's file", QCryptographicHash::Sha256));
    EXPECT_EQ(FilesBeside(path), QStringList({"Ruzuzi.mdb", "bak_Ruzuzi.mdb"}));
  }
}

// Another program working on the file: one holding a write transaction when
// the compaction starts makes it refuse as in use (nothing done, the screen
// asks to try again); one holding only a read, or one beginning to write
// while the copy is made, lets it go on. Whatever the other program is told
// it committed is in the file afterwards.
TEST_F(CompactionOnDisk, AnotherProgramsCommitIsNeverLost) {
  using Holds = quilbo::testing::OtherProgram::Holds;
  const struct {
    const char* name;
    std::optional<Holds> before;  // held when the compaction starts
    bool duringCopy;              // a writer starting while the copy is made
    bool compacted;
  } cases[] = {
      {"a write held", Holds::Write, false, false},
      {"a read held", Holds::Read, false, true},
      {"a write begun during the copy", std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Place("other", "Ruzuzi.mdb");
    std::unique_ptr<quilbo::testing::OtherProgram> other;
    if (c.before) {
      other = std::make_unique<quilbo::testing::OtherProgram>(path, *c.before);
      ASSERT_TRUE(other->held());
    }
    const Result r = maintenance::CompactDatabase(db::DbConnection(), [&](const QString&) {
      if (c.duringCopy) other = std::make_unique<quilbo::testing::OtherProgram>(path, Holds::Write);
    });
    EXPECT_EQ(r.ok(), c.compacted);
    EXPECT_EQ(r.isDatabaseInUse(), !c.compacted);
    EXPECT_TRUE(r.reports().empty());
    ASSERT_TRUE(other);
    const bool committed = other->finish();
    EXPECT_EQ(FilesBeside(path), QStringList{"Ruzuzi.mdb"});
    EXPECT_TRUE(committed || c.compacted);
    ASSERT_TRUE(db::DbConnection().isOpen());
    const QString zip = db::DbConnection().scalar(QStringLiteral("SELECT MAX(ZIP) FROM T_COMP_MAIN")).toString();
    EXPECT_EQ(zip == "OTHER", committed) << zip.toStdString();
    db::DbConnection().close();
  }
}

// The disk fills while the copy is written (SQLite's refusal, met where the
// copy is made): the user is told the disk is full, not the driver's text,
// and the original stays as it was, open, with no copy left beside it.
TEST_F(CompactionOnDisk, AFullDiskIsNamed) {
  const QString path = Place("full", "Ruzuzi.mdb");
  const QByteArray hash = Hash(path);
  const Result r = maintenance::CompactDatabase(db::DbConnection(), [](const QString&) {
    throw db::DbError(13, QStringLiteral("[SQLite]database or disk is full (13)"));
  });
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(ResultTexts(r), QStringList{db::StandardErrorText(-1, db::DatabaseDiskFullMessage(path), "CompactDB")});
  EXPECT_EQ(Hash(path), hash);
  EXPECT_TRUE(db::DbConnection().isOpen());
  EXPECT_EQ(FilesBeside(path), QStringList{"Ruzuzi.mdb"});
}

// Another program writing once the compaction has closed its connection,
// just before the copy takes the file's name: the write lock is still
// held, so its write is refused (or would wait); whatever it is told it
// committed is in the compacted file afterwards.
TEST_F(CompactionOnDisk, AWriterBeforeTheRenameLosesNothing) {
  using Holds = quilbo::testing::OtherProgram::Holds;
  for (const bool commitAtOnce : {true, false}) {
    SCOPED_TRACE(commitAtOnce ? "committed before the rename" : "committed after it");
    const QString path = Place("rename", "Ruzuzi.mdb");
    std::unique_ptr<quilbo::testing::OtherProgram> other;
    bool committed = false;
    const Result r = maintenance::CompactDatabase(db::DbConnection(), {}, [&](const QString&) {
      other = std::make_unique<quilbo::testing::OtherProgram>(path, Holds::Write);
      if (commitAtOnce) committed = other->finish();
    });
    ASSERT_TRUE(other);
    if (!commitAtOnce) committed = other->finish();
    EXPECT_TRUE(r.ok() || r.isDatabaseInUse());
    ASSERT_TRUE(db::DbConnection().isOpen());
    const QString zip = db::DbConnection().scalar(QStringLiteral("SELECT MAX(ZIP) FROM T_COMP_MAIN")).toString();
    EXPECT_EQ(zip == "OTHER", committed) << zip.toStdString();
    db::DbConnection().close();
  }
}

// Another installation (the program in another folder, started later)
// registers the shared data source for its own file. This one's compaction
// compacts its own file and reconnects to it by its path, its write guard
// locks its own file, and its later reads (a streamed one too) stay there;
// the other file is never written.
TEST_F(CompactionOnDisk, ADataSourceRegisteredForAnotherFileIsNeverReconnectedTo) {
  const QString path = Place("run", "Ruzuzi.mdb");
  db::DbConnection().exec(QStringLiteral("UPDATE T_COMP_MAIN SET ZIP = 'OWN'"));
  const QString otherFolder = QFileInfo(path).dir().filePath(QStringLiteral("../run2"));
  ASSERT_TRUE(QDir().mkpath(otherFolder));
  const QString other = QDir(otherFolder).absoluteFilePath(QStringLiteral("Ruzuzi.mdb"));
  quilbo::testing::CopyFreshDatabase(other);
  ASSERT_TRUE(db::RegisterDataSource(true, db::DefaultDataSource(otherFolder)));
  const QByteArray otherHash = Hash(other);

  // Another program holding a write on this file while the copy is made
  // waits for the guard: the guard is on this file.
  std::unique_ptr<quilbo::testing::OtherProgram> writer;
  const Result compacted = maintenance::CompactDatabase(db::DbConnection(), [&](const QString&) {
    writer = std::make_unique<quilbo::testing::OtherProgram>(path, quilbo::testing::OtherProgram::Holds::Write);
  });
  EXPECT_TRUE(compacted.ok()) << ResultTexts(compacted).join("\n").toStdString();
  ASSERT_TRUE(writer);
  EXPECT_FALSE(writer->held());
  writer.reset();
  ASSERT_TRUE(db::DbConnection().isOpen());
  EXPECT_EQ(db::DbConnection().databasePath(), path);
  EXPECT_EQ(db::DbConnection().scalar(QStringLiteral("SELECT MAX(ZIP) FROM T_COMP_MAIN")).toString(), "OWN");
  db::DbConnection().close();
  db::DbConnection().reopen();
  EXPECT_EQ(db::DbConnection().databasePath(), path);
  db::Reader r = db::DbConnection().stream(QStringLiteral("SELECT ZIP FROM T_COMP_MAIN WHERE ZIP = 'OWN'"));
  EXPECT_TRUE(r.next());
  EXPECT_EQ(Hash(other), otherHash);
  EXPECT_EQ(FilesBeside(other), QStringList{"Ruzuzi.mdb"});
}

// The rename that puts the copy in the file's place reaches the disk: the
// folder is synced after it, before the connection opens the new file. A
// folder that cannot be synced is reported (the file is compacted, but the
// old one may come back at a power cut), with the connection on the new
// file and nothing of the compaction left beside it.
TEST_F(CompactionOnDisk, TheFolderIsSyncedAfterTheRename) {
  for (const int error : {0, EIO}) {
    SCOPED_TRACE(error);
    const QString path = Place("sync", "Ruzuzi.mdb");
    const QString copy = maintenance::CompactedCopyPath(path);
    QStringList syncs;  // the folder synced, and what it held then
    maintenance::SetCompactionStepHook([&](maintenance::CompactionStep step, const QString& folder) {
      if (step != maintenance::CompactionStep::SyncFolder) return 0;
      syncs << QStringLiteral("%1 copy:%2 open:%3")
                   .arg(folder, QFileInfo::exists(copy) ? "there" : "renamed",
                        db::DbConnection().isOpen() ? "yes" : "no");
      return error;
    });
    const qint64 rows = Rows();
    const Result r = maintenance::CompactDatabase(db::DbConnection());
    const bool ok = r.ok();
    maintenance::SetCompactionStepHook({});
    EXPECT_EQ(syncs, QStringList{QFileInfo(path).absolutePath() + " copy:renamed open:no"});
    EXPECT_EQ(ok, error == 0);
    if (error != 0) {
      EXPECT_EQ(ResultTexts(r),
                QStringList{db::StandardErrorText(
                    -1,
                    QStringLiteral("数据库文件“%1”已经压缩，但无法确认这次改名已经写入磁盘：磁盘读写出错。"
                                   "如果这时断电，数据库文件可能回到压缩前的样子。\n请检查磁盘，然后再压缩一次。")
                        .arg(path),
                    "RenameFile")});
    }
    ASSERT_TRUE(db::DbConnection().isOpen());
    EXPECT_EQ(db::DbConnection().databasePath(), path);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(FilesBeside(path), QStringList{"Ruzuzi.mdb"});
    db::DbConnection().close();
  }
}

// The same at the real fsync, below the program: a disk failing the sync
// of the folder once the copy has taken the file's name is reported, the
// compacted file in use.
TEST_F(CompactionOnDisk, AFolderSyncTheDiskFailsAfterTheRenameIsReported) {
  const QString path = Place("disk-sync", "Ruzuzi.mdb");
  quilbo::testing::SyncFault fault;
  const qint64 rows = Rows();
  const Result r = maintenance::CompactDatabase(db::DbConnection(), {}, [&](const QString&) {
    fault.arm(QFileInfo(path).absolutePath(), quilbo::testing::SyncFault::Kind::Folder, 1);
  });
  fault.disarm();
  EXPECT_EQ(fault.failures(), 1);
  EXPECT_FALSE(r.ok());
  const QStringList boxes = ResultTexts(r);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("已经压缩，但无法确认这次改名已经写入磁盘：磁盘读写出错")))
      << boxes[0].toStdString();
  ASSERT_TRUE(db::DbConnection().isOpen());
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(FilesBeside(path), QStringList{"Ruzuzi.mdb"});
}

namespace {
// SQLite's own file system, with the compacted copy failing as a medium
// fails it: the file opened read-only (SQLite's answer to a file it may not
// write), or every write to it refused as on a full disk or a failing one
// (an I/O error). For connections opened after it is made; close them
// before it ends.
class CopyWriteFault : public quilbo::testing::DefaultVfsWrapper {
 public:
  enum class Kind { ReadOnly, Full, IoError };
  explicit CopyWriteFault(Kind kind) : quilbo::testing::DefaultVfsWrapper("quilbo_copy_write_fault"), kind_(kind) {
    vfs_.szOsFile = static_cast<int>(sizeof(Wrapped)) + base_->szOsFile;
    vfs_.xOpen = &Open;
    active_ = this;
    install();
  }
  ~CopyWriteFault() { active_ = nullptr; }
  CopyWriteFault(const CopyWriteFault&) = delete;
  CopyWriteFault& operator=(const CopyWriteFault&) = delete;

 private:
  struct Wrapped {
    sqlite3_file file;
    sqlite3_file* real;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<Wrapped*>(f)->real; }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    CopyWriteFault& me = *active_;
    const QString path = name ? QString::fromUtf8(name) : QString();
    if (!path.endsWith(QStringLiteral("/bak_Ruzuzi.mdb"))) return me.base_->xOpen(me.base_, name, file, flags, outFlags);
    if (me.kind_ == Kind::ReadOnly) {
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
      return me.base_->xOpen(me.base_, name, file, flags, outFlags);
    }
    auto* w = reinterpret_cast<Wrapped*>(file);
    w->real = reinterpret_cast<sqlite3_file*>(w + 1);
    const int rc = me.base_->xOpen(me.base_, name, w->real, flags, outFlags);
    w->file.pMethods = rc != SQLITE_OK ? nullptr : me.kind_ == Kind::Full ? &kFull : &kFailing;
    return rc;
  }

  // Every call goes to the real file but the writes.
  static constexpr sqlite3_io_methods kFull = {
      1,
      [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
      [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); },
      [](sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_FULL; },
      [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); },
      [](sqlite3_file* f, int k) { return Real(f)->pMethods->xSync(Real(f), k); },
      [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); },
      [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); },
      [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); },
      [](sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); },
      [](sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); },
      [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
      [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // version 1: no shared memory, no mapping
  };

  // The same with every write failing as a failing disk fails it.
  static constexpr sqlite3_io_methods kFailing = [] {
    sqlite3_io_methods m = kFull;
    m.xWrite = [](sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_IOERR_WRITE; };
    return m;
  }();

  static inline CopyWriteFault* active_ = nullptr;
  Kind kind_;
};
}  // namespace

// SQLite cannot write the copy it makes: the file may not be written (it is
// opened read-only), the disk fills, or the disk fails the writes. The box
// names the copy, not the database file (which is neither read-only nor
// written), with the reason.
TEST_F(CompactionOnDisk, ACopySQLiteCannotWriteIsNamedNotTheFile) {
  const struct {
    const char* what;
    CopyWriteFault::Kind kind;
    const char* why;
    const char* todo;
  } cases[] = {
      {"read-only", CopyWriteFault::Kind::ReadOnly, "这个文件不能写入", "请让当前用户可以写入这个文件所在的文件夹"},
      {"disk full", CopyWriteFault::Kind::Full, "磁盘空间不足", "请腾出磁盘空间"},
      {"I/O error", CopyWriteFault::Kind::IoError, "磁盘读写出错", "请检查磁盘"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Place("copyfault", "Ruzuzi.mdb");
    const QByteArray hash = Hash(path);
    {
      CopyWriteFault fault(c.kind);
      db::DbConnection().reopen();
      const Result r = maintenance::CompactDatabase(db::DbConnection());
      EXPECT_FALSE(r.ok());
      const QString text = QStringLiteral("无法建立压缩用的文件“%1”：%2。数据库文件“%3”没有任何改动。\n%4，然后再压缩。")
                               .arg(maintenance::CompactedCopyPath(path), QString::fromUtf8(c.why), path,
                                    QString::fromUtf8(c.todo));
      EXPECT_EQ(ResultTexts(r), QStringList{db::StandardErrorText(-1, text, "CompactDB")})
          << ResultTexts(r).join("\n").toStdString();
      EXPECT_TRUE(db::DbConnection().isOpen());
      db::DbConnection().close();
    }
    EXPECT_EQ(Hash(path), hash);
    EXPECT_EQ(FilesBeside(path), QStringList{"Ruzuzi.mdb"});
  }
}

// The copy cannot be made beside the file: the box names the copy and the
// reason in words (never the system's English text), and says the file
// itself is unchanged; nothing is left beside it and the connection stays.
TEST_F(CompactionOnDisk, ACopyThatCannotBeMadeIsNamedWithItsReason) {
  const struct {
    const char* what;
    int error;  // 0: the folder made immutable, as the system refuses it
    const char* why;
    const char* todo;
  } cases[] = {
      {"folder immutable", 0, "文件夹“%1”不能写入", "请让当前用户可以写入这个文件夹"},
      {"no right to write", EACCES, "文件夹“%1”不能写入", "请让当前用户可以写入这个文件夹"},
      {"read-only medium", EROFS, "文件夹“%1”所在的磁盘是只读的", "请让这个磁盘可以写入"},
      {"disk full", ENOSPC, "磁盘空间不足", "请腾出磁盘空间"},
      {"quota", EDQUOT, "磁盘空间不足", "请腾出磁盘空间"},
      {"I/O error", EIO, "磁盘读写出错", "请检查磁盘"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Place("nocopy", "Ruzuzi.mdb");
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray hash = Hash(path);
    if (c.error == 0 && !quilbo::testing::SetImmutable(folder, true)) {
      ADD_FAILURE() << "cannot make the folder immutable here";
      continue;
    }
    // Each time once: the marker, or the copy itself.
    for (const bool markerFails : {true, false}) {
      if (c.error == 0 && !markerFails) continue;
      int calls = 0;
      maintenance::SetCompactionStepHook([&](maintenance::CompactionStep step, const QString&) {
        if (step != maintenance::CompactionStep::CreateCopy) return 0;
        return ++calls == (markerFails ? 1 : 2) ? c.error : 0;
      });
      const Result r = maintenance::CompactDatabase(db::DbConnection());
      maintenance::SetCompactionStepHook({});
      EXPECT_FALSE(r.ok());
      const QString text = QStringLiteral("无法建立压缩用的文件“%1”：%2。数据库文件“%3”没有任何改动。\n%4，然后再压缩。")
                               .arg(maintenance::CompactedCopyPath(path), QString::fromUtf8(c.why).replace("%1", folder), path,
                                    QString::fromUtf8(c.todo));
      EXPECT_EQ(ResultTexts(r), QStringList{db::StandardErrorText(-1, text, "CompactDB")});
      EXPECT_TRUE(db::DbConnection().isOpen());
      EXPECT_EQ(Hash(path), hash);
      EXPECT_EQ(FilesBeside(path), QStringList{"Ruzuzi.mdb"});
    }
    if (c.error == 0) {
      ASSERT_TRUE(quilbo::testing::SetImmutable(folder, false));
    }
    db::DbConnection().close();
  }
}
