// A backup is written whole or not at all and read whole or refused: the
// writer and its recovery ended or failing between any two of their steps,
// and journals and folders damaged the ways a careless user, another program
// or a power cut leaves them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cerrno>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "fixtures/result_texts.h"
#include "folder_files.h"
#include "maintenance/file_set.h"
#include "maintenance/record_file.h"
#include "maintenance/restore.h"
#include "platform/core/system_error.h"
#include "platform/db/db_error.h"
#include "safety_fixture.h"

using namespace quilbo;
using quilbo::testing::BackUpEndedAt;
using quilbo::testing::BackUpTo;
using quilbo::testing::FileNames;
using quilbo::testing::Files;
using quilbo::testing::InChild;
using quilbo::testing::kEnded;
using quilbo::testing::Put;
using quilbo::testing::ReadBytes;
using quilbo::testing::ResultTexts;
using quilbo::testing::Rewrite;
using quilbo::testing::SetRows;
using quilbo::testing::Snapshot;
using quilbo::testing::Visible;

namespace {

using Safety = quilbo::testing::SafetyFixture;

}  // namespace

TEST_F(Safety, TheWriterEndedBetweenAnyTwoStepsLeavesTheFolderWhollyOldOrWhollyNew) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("target");
  int endedAt = 0;
  bool sawOld = false, sawNew = false;
  for (int stop = 1;; ++stop) {
    SCOPED_TRACE(stop);
    Put(dir, old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The program ends (as by a power cut) just before step stop.
      maintenance::SetWriterStepHook([stop](int step) {
        if (step == stop) _exit(7);
        return true;
      });
      _exit(BackUpTo(dir) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) {
      endedAt = stop;
      break;
    }
    ASSERT_EQ(WEXITSTATUS(status), 7);
    // Whatever was left, the reader finds one whole set, old or new.
    QString why;
    ASSERT_TRUE(ReadsWhole(dir, &why)) << why.toStdString();
    const Files now = Visible(dir);
    const bool isOld = now == old;
    const bool isNew = WithoutRecord(now) == WithoutRecord(fresh) && now.contains(maintenance::FolderRecordName());
    EXPECT_TRUE(isOld || isNew);
    sawOld |= isOld;
    sawNew |= isNew;
    // No moved-aside file or journal is left behind.
    for (const QString& name : Snapshot(dir).keys())
      EXPECT_TRUE(now.contains(name) || name.endsWith(".quilbo-part")) << name.toStdString();
  }
  // Every step was reached: the journal, 24 moves, 24 renames, the tidying.
  EXPECT_GT(endedAt, 70);
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
}

TEST_F(Safety, ARenameFailingAtAnyStepLeavesTheEarlierBackupAsItWas) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("target");
  for (int failAt = 1; failAt <= 49; ++failAt) {
    SCOPED_TRACE(failAt);
    Put(dir, old);
    maintenance::SetWriterStepHook([failAt](int step) { return step != failAt; });
    const Result written = maintenance::DataBackUp(quilbo::Run().CurrentCID, Request(dir));
    const QStringList boxes = ResultTexts(written);
    EXPECT_FALSE(written.ok());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith("(DataBackUp)"));
    EXPECT_EQ(Snapshot(dir), old);
  }
  maintenance::SetWriterStepHook({});
  // A folder under a file's name: refused before anything is written.
  Put(dir, old);
  QFile::remove(dir + "T_015.txt");
  QDir().mkpath(dir + "T_015.txt");
  const Files before = Snapshot(dir);
  const Result written = maintenance::DataBackUp(quilbo::Run().CurrentCID, Request(dir));
  const QStringList boxes = ResultTexts(written);
  EXPECT_FALSE(written.ok());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains("T_015.txt"));
  EXPECT_EQ(Snapshot(dir), before);
  EXPECT_TRUE(QFileInfo(dir + "T_015.txt").isDir());
}

TEST_F(Safety, TheCurrentYearsHoldingFolderIsNamedAfterTheSetId) {
  // Two set names that map to one folder name keep apart.
  EXPECT_EQ(maintenance::SafeFolderName("a/b"), maintenance::SafeFolderName("a_b"));
  EXPECT_NE(maintenance::CurrentYearFolder("/app/", "01"), maintenance::CurrentYearFolder("/app/", "02"));
  EXPECT_EQ(maintenance::CurrentYearFolder("/app/", "01"), "/app/Temp/set_01/");
  // The copy of one set's year is not overwritten by another's.
  maintenance::BackupRequest r;
  r.folder = maintenance::BackupFolder::Temp;
  r.appFolder = scratch.path() + "/";
  r.rows = maintenance::BackupRows::CurrentYear;
  r.showNotice = false;
  r.setName = "a/b";
  ASSERT_TRUE(maintenance::DataBackUp(quilbo::Run().CurrentCID, r).ok());
  const Files first = Snapshot(scratch.path() + "/Temp/set_01/");
  quilbo::Run().CurrentCID = "02";
  r.setName = "a_b";
  ASSERT_TRUE(maintenance::DataBackUp(quilbo::Run().CurrentCID, r).ok());
  quilbo::Run().CurrentCID = "01";
  EXPECT_EQ(Snapshot(scratch.path() + "/Temp/set_01/"), first);
  EXPECT_EQ(Snapshot(scratch.path() + "/Temp/set_02/").size(), 12);
}

TEST(WriteProblem, AFullDiskIsNamedAsTheLackOfSpace) {
  QFile full("/dev/full");
  ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  EXPECT_NE(full.write(QByteArray(4096, 'x')), 4096);
  const QString text = maintenance::WriteProblem("/backup/T_004.txt", full);
  EXPECT_TRUE(text.startsWith(QStringLiteral("磁盘空间不足，无法写入文件“/backup/T_004.txt”。"))) << text.toStdString();
}


TEST_F(Safety, TheWriterAndItsRecoveryEndedAnywhereLeaveTheFolderWhollyOldOrWhollyNew) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("target");
  const QString record = maintenance::FolderRecordName();
  auto oldOrNew = [&](const QString& when) {
    QString why;
    ASSERT_TRUE(ReadsWhole(dir, &why)) << when.toStdString() << ": " << why.toStdString();
    const Files now = Visible(dir);
    const bool isNew = WithoutRecord(now) == WithoutRecord(fresh) && now.contains(record);
    EXPECT_TRUE(now == old || isNew) << when.toStdString() << ": " << QStringList(now.keys()).join(' ').toStdString();
    for (const QString& name : Snapshot(dir).keys())
      EXPECT_TRUE(now.contains(name) || name.endsWith(".quilbo-part")) << when.toStdString() << ": " << name.toStdString();
  };
  int writes = 0, recoveries = 0;
  for (int stop = 1;; ++stop) {
    Put(dir, old);
    // The write ends just before its step stop.
    const int wrote = BackUpEndedAt(dir, stop);
    if (wrote == 0) break;
    ASSERT_EQ(wrote, kEnded) << stop;
    ++writes;
    const Files left = Snapshot(dir);
    // The recovery's steps on what the write left.
    int steps = 0;
    maintenance::SetRecoveryStepHook([&steps](int) { return ++steps, true; });
    ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(dir, record)) << stop;
    maintenance::SetRecoveryStepHook({});
    // At the writer's phase boundaries the recovery ends (the program cut
    // off) before each of its steps, or a step of it fails (as a rename the
    // system refuses; the folder is left as by an end there); elsewhere its
    // first step fails. Either way the next reader runs it again, and the
    // next write finds the folder in order.
    const bool everyStep = stop == 2 || stop == 3 || stop == 26 || stop == 27 || stop == 50 || stop == 51;
    const bool ended = stop == 2 || stop == 27 || stop == 51;
    for (int rstop = 1; rstop <= (everyStep ? steps : std::min(steps, 1)); ++rstop) {
      const QString when = QStringLiteral("write ended at %1, recovery at %2").arg(stop).arg(rstop);
      if (ended) {
        Put(dir, left);
        ASSERT_EQ(InChild([&] {
                    maintenance::SetRecoveryStepHook([rstop](int step) {
                      if (step == rstop) _exit(kEnded);
                      return true;
                    });
                    maintenance::RecoverInterruptedWrite(dir, record);
                    return 0;
                  }),
                  kEnded)
            << when.toStdString();
        oldOrNew(when);
        ++recoveries;
      }
      Put(dir, left);
      maintenance::SetRecoveryStepHook([rstop](int step) { return step != rstop; });
      EXPECT_THROW(maintenance::RecoverInterruptedWrite(dir, record), Failure) << when.toStdString();
      maintenance::SetRecoveryStepHook({});
      oldOrNew(when + " (failed)");
      ++recoveries;
    }
    if (everyStep || stop % 8 == 0) {
      ASSERT_TRUE(BackUpTo(dir)) << stop;
      const Files now = Visible(dir);
      EXPECT_EQ(WithoutRecord(now), WithoutRecord(fresh)) << stop;
      EXPECT_EQ(Snapshot(dir).size(), now.size()) << stop;
    }
  }
  EXPECT_GT(writes, 70);
  EXPECT_GT(recoveries, 300);
}

TEST_F(Safety, AJournalThatDoesNotFitTheFolderIsRefusedWithTheFolderUntouched) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString record = maintenance::FolderRecordName();
  const QString journal = "." + record + ".quilbo-journal";
  // A write ended in folder "other" just after its journal: the journal as
  // another folder holds it.
  const QString other = folder("other");
  Put(other, old);
  ASSERT_EQ(BackUpEndedAt(other, 2), kEnded);
  const QByteArray foreign = ReadBytes(other + journal);
  // The previous version's journal of a write into an empty folder, ended
  // after its first two files took their names.
  const QString empty = folder("empty");
  QDir().mkpath(empty);
  ASSERT_EQ(BackUpEndedAt(empty, 3), kEnded);
  const Files firstWrite = Snapshot(empty);
  QByteArray previousVersion;
  for (const QByteArray& line : ReadBytes(empty + journal).split('\n')) {
    if (line.startsWith("run\t")) previousVersion += line + "\n";
    if (line.startsWith("file\t")) previousVersion += line.left(line.indexOf('\t', 5)) + "\r\n";
  }

  struct Case {
    const char* what;
    Files folder;
    QByteArray journal;
  };
  const Case cases[] = {
      {"another folder's journal over a whole backup", fresh, foreign},
      {"another folder's journal over a folder without files", {}, foreign},
      {"a damaged journal", fresh, foreign.left(foreign.size() / 2)},
      {"not a journal", fresh, "Quilbo file set 1\r\n"},
      {"the previous version's journal that cannot tell old from new", firstWrite, previousVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString dir = folder("refused");
    Put(dir, c.folder);
    QFile f(dir + journal);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.journal);
    f.close();
    const Files before = Snapshot(dir);
    try {
      maintenance::RecoverInterruptedWrite(dir, record);
      ADD_FAILURE() << "obeyed";
    } catch (const Failure& e) {
      EXPECT_TRUE(e.text().contains(QStringLiteral("无法确定哪些文件是原有的"))) << e.text().toStdString();
    }
    EXPECT_EQ(Snapshot(dir), before);
  }

  // The previous version's journal where the moved-aside files tell it all:
  // the earlier backup comes back whole.
  const QString dir = folder("previous");
  Put(dir, old);
  ASSERT_EQ(BackUpEndedAt(dir, 28), kEnded);
  QByteArray oldStyle;
  for (const QByteArray& line : ReadBytes(dir + journal).split('\n')) {
    if (line.startsWith("run\t")) oldStyle += line + "\n";
    if (line.startsWith("file\t")) oldStyle += line.left(line.indexOf('\t', 5)) + "\r\n";
  }
  QFile f(dir + journal);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(oldStyle);
  f.close();
  ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(dir, record));
  EXPECT_EQ(Snapshot(dir), old);
}

namespace {

// The lines of a journal, edited as a careless hand or a copy leaves them;
// change sees them without the closing checksum line. A journal still of
// the current version gets its checksum again (as one edited with care
// has), so that what is checked is what the journal says; only one whose
// heading change made it an earlier version goes without.
void EditJournal(const QString& dir, const std::function<void(QList<QByteArray>&)>& change) {
  Rewrite(dir + "." + maintenance::FolderRecordName() + ".quilbo-journal", [&](QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    if (!lines.isEmpty() && lines.last().startsWith("sum\t")) lines.removeLast();
    change(lines);
    bytes = lines.join('\n') + "\n";
    if (bytes.startsWith("Quilbo journal 4\r\n"))
      bytes += "sum\t" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\r\n";
  });
}

qsizetype LineOf(const QList<QByteArray>& lines, const QByteArray& start) {
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(start)) return i;
  ADD_FAILURE() << start.toStdString();
  return 0;
}

void Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

}  // namespace

// Everything a journal says is checked against the folder before the first
// change: any journal or file that does not fit is refused with the folder
// as it was, whatever it was edited into.
TEST_F(Safety, AJournalOrFileThatDoesNotFitIsRefusedBeforeAnythingChanges) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const char* const damaged = "已损坏";
  const char* const notFitting = "与这次写入的记录不符";
  const char* const either = "无法确定哪些文件是原有的";
  auto renamed = [](const QByteArray& to) {
    return [to](const QString& d) {
      EditJournal(d, [&](QList<QByteArray>& l) { l[LineOf(l, "file\tT_001.txt\t")].replace("T_001.txt", to); });
    };
  };
  auto shaOf = [](const QByteArray& line) { return line.split('\t').value(3).trimmed(); };
  struct Case {
    const char* what;
    bool intoOld;  // the write replaced the earlier backup (else: into an empty folder)
    int endedAt;   // the writer's step it ended before
    std::function<void(const QString& dir)> change;
    const char* reason;
  };
  const Case cases[] = {
      // Committed, with 15 old files still aside.
      {"run marks swapped", true, 59,
       [](const QString& d) {
         EditJournal(d, [](QList<QByteArray>& l) {
           const QByteArray run = l[1].mid(4), previous = l[2].mid(9).trimmed();
           l[1] = "run\t" + previous + "\r";
           l[2] = "previous\t" + run;
         });
       },
       notFitting},
      // Every file aside, the first four new ones in place.
      {"a name in other case", true, 30, renamed("t_001.txt"), notFitting},
      {"a name with a blank before it", true, 30, renamed(" T_001.txt"), either},
      {"a name with a NUL in it", true, 30, renamed(QByteArray("T_001.txt\0x", 11)), either},
      {"a moved-aside file's name", true, 30, renamed(".T_001.txt.quilbo-old"), either},
      {"the journal's own name", true, 30, renamed(".QUILBO.SET.quilbo-journal"), either},
      {"a file line twice", true, 30,
       [](const QString& d) {
         EditJournal(d, [](QList<QByteArray>& l) {
           const QByteArray first = l[LineOf(l, "file\tT_001.txt\t")];
           l.insert(LineOf(l, "file\tT_002.txt\t"), first);
           l.last() = "end\t25\r";
         });
       },
       damaged},
      {"a file line missing", true, 30,
       [](const QString& d) { EditJournal(d, [](QList<QByteArray>& l) { l.removeAt(LineOf(l, "file\tT_005.txt\t")); }); },
       damaged},
      {"the record's line missing", true, 30,
       [](const QString& d) {
         EditJournal(d, [](QList<QByteArray>& l) {
           l.removeAt(LineOf(l, "file\tQUILBO.SET\t"));
           l.last() = "end\t23\r";
         });
       },
       damaged},
      {"a checksum of 63 digits", true, 30,
       [&](const QString& d) {
         EditJournal(d, [&](QList<QByteArray>& l) {
           QByteArray& line = l[LineOf(l, "file\tT_004.txt\t")];
           line.replace(shaOf(line), shaOf(line).mid(1));
         });
       },
       damaged},
      {"a checksum with a letter past f", true, 30,
       [&](const QString& d) {
         EditJournal(d, [&](QList<QByteArray>& l) {
           QByteArray& line = l[LineOf(l, "file\tT_004.txt\t")];
           line.replace(shaOf(line), "g" + shaOf(line).mid(1));
         });
       },
       damaged},
      {"the record's line first", true, 30,
       [](const QString& d) { EditJournal(d, [](QList<QByteArray>& l) { l.move(LineOf(l, "file\tQUILBO.SET\t"), 3); }); },
       damaged},
      {"two file lines swapped", true, 30,
       [](const QString& d) { EditJournal(d, [](QList<QByteArray>& l) { l.move(LineOf(l, "file\tT_002.txt\t"), 3); }); },
       notFitting},
      {"a foreign file over a new one that an old one replaces", true, 30,
       [](const QString& d) { Put(d + "T_002.txt", "foreign\r\n"); }, notFitting},
      {"a foreign file where a moved-aside one comes back", true, 30,
       [](const QString& d) { Put(d + "T_010.txt", "foreign\r\n"); }, notFitting},
      {"a moved-aside file changed", true, 30,
       [](const QString& d) { Put(d + ".T_010.txt.quilbo-old", "changed\r\n"); }, notFitting},
      // Committed: a moved-aside file left over is removed only as it was.
      {"a moved-aside file changed after the record took its name", true, 59,
       [](const QString& d) { Put(d + ".T_010.txt.quilbo-old", "changed\r\n"); }, notFitting},
      // Into an empty folder: the first two new files in place.
      {"a foreign file under a name that held none", false, 4,
       [](const QString& d) { Put(d + "T_002.txt", "foreign\r\n"); }, notFitting},
      // The journal of a write into an empty folder, copied beside the same
      // files without their record.
      {"a first write's journal beside its files", false, 2,
       [&](const QString& d) {
         for (const QString& name : QDir(d).entryList({"*.quilbo-part"}, QDir::Files | QDir::Hidden))
           QFile::remove(d + name);
         for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
           if (it.key() != maintenance::FolderRecordName()) Put(d + it.key(), it.value());
       },
       either},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString dir = folder("unfit");
    Put(dir, c.intoOld ? old : Files{});
    ASSERT_EQ(BackUpEndedAt(dir, c.endedAt), kEnded);
    c.change(dir);
    const Files before = Snapshot(dir);
    try {
      maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName());
      ADD_FAILURE() << "obeyed";
    } catch (const Failure& e) {
      EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.reason))) << e.text().toStdString();
      EXPECT_TRUE(e.text().contains(QStringLiteral("文件夹没有改动"))) << e.text().toStdString();
      EXPECT_TRUE(e.text().contains(QStringLiteral("删除其中的隐藏文件“.QUILBO.SET.quilbo-journal”")))
          << e.text().toStdString();
    }
    EXPECT_EQ(Snapshot(dir), before);
  }
}

// A journal changed in part (one byte, as a damaged medium or a hand leaves
// it) is not obeyed in part: the whole journal is checked, its own checksum
// and its every "old" line against the earlier record moved aside, before
// the first change. A backup ended before the record took its name leaves
// every earlier file aside; the journal then says of one file either that
// its name held nothing, or that its earlier bytes were its new ones.
// Whether the journal is of the previous version (which has no checksum of
// its own) or, for a changed old checksum, had its checksum made again
// after the change, the folder stays as it is and the message says so.
TEST_F(Safety, AJournalChangedInPartIsNotObeyedAtAll) {
  Files old, fresh;
  TwoBackups(old, fresh);
  // A file the second backup changed.
  QByteArray changed;
  for (auto it = fresh.cbegin(); it != fresh.cend() && changed.isEmpty(); ++it)
    if (it.key() != maintenance::FolderRecordName() && old.value(it.key()) != it.value()) changed = it.key().toLatin1();
  ASSERT_FALSE(changed.isEmpty());
  auto shas = [](const QByteArray& line) { return line.trimmed().split('\t').mid(3); };
  enum class Form { OneByteChanged, ChecksumMadeAgain, PreviousVersion };
  struct Change {
    const char* what;
    QByteArray file;
    std::function<void(QByteArray& line)> edit;
    std::vector<Form> forms;
  };
  const Change changes[] = {
      {"an old file read as none", "T_003.txt",
       [&](QByteArray& line) { line = "file\tT_003.txt\tnone\t" + shas(line)[0] + "\r"; },
       {Form::OneByteChanged, Form::PreviousVersion}},
      {"an old checksum equal to the new one", changed,
       [&](QByteArray& line) { line = "file\t" + changed + "\told\t" + shas(line)[0] + "\t" + shas(line)[0] + "\r"; },
       {Form::OneByteChanged, Form::ChecksumMadeAgain, Form::PreviousVersion}},
  };
  for (const Change& c : changes) {
    for (const Form form : c.forms) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(int(form));
      const QString dir = folder("changed");
      Put(dir, old);
      // Every earlier file aside, every new one but the record in place.
      ASSERT_EQ(BackUpEndedAt(dir, 49), kEnded);
      const QString journal = dir + ".QUILBO.SET.quilbo-journal";
      if (form == Form::OneByteChanged) {
        Rewrite(journal, [&](QByteArray& bytes) {
          QList<QByteArray> lines = bytes.split('\n');
          c.edit(lines[LineOf(lines, "file\t" + c.file + "\t")]);
          bytes = lines.join('\n');
        });
      } else {
        EditJournal(dir, [&](QList<QByteArray>& l) {
          if (form == Form::PreviousVersion) l[0] = "Quilbo journal 3\r";
          c.edit(l[LineOf(l, "file\t" + c.file + "\t")]);
        });
      }
      const Files before = Snapshot(dir);
      try {
        maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName());
        ADD_FAILURE() << "obeyed";
      } catch (const Failure& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("文件夹没有改动"))) << e.text().toStdString();
        const QString file = QString::fromLatin1(c.file);
        EXPECT_TRUE(e.text().contains(form == Form::OneByteChanged ? QStringLiteral("已损坏") : QStringLiteral("“%1”").arg(file)))
            << e.text().toStdString();
        // The advice names where the earlier file is.
        EXPECT_TRUE(e.text().contains(QStringLiteral("“.%1.quilbo-old”").arg(file))) << e.text().toStdString();
      }
      EXPECT_EQ(Snapshot(dir), before);
      // The restore's read refuses it as well, changing nothing.
      EXPECT_THROW(maintenance::ReadFolderContents(dir, maintenance::SetKind::Backup, 23), Failure);
      EXPECT_EQ(Snapshot(dir), before);
    }
  }
}

// A write removes only the files it moved aside itself. Whatever stands
// under the hidden name of a name that held nothing (here the earlier
// T_005.txt, left hidden) is not this write's: the backup keeps it, whole
// or ended anywhere after its files took their names and recovered.
TEST_F(Safety, AWriteKeepsAHiddenFileItDidNotMoveAside) {
  Files old, fresh;
  TwoBackups(old, fresh);
  Files start = old;
  start.remove("T_005.txt");
  start.insert(".T_005.txt.quilbo-old", old.value("T_005.txt"));
  const QString dir = folder("not-moved");
  // Steps: the journal, 23 moves (T_005.txt held nothing), 24 renames, then
  // the 23 removals and the journal's.
  for (const int endedAt : {0, 49, 60, 72}) {
    SCOPED_TRACE(endedAt);
    Put(dir, start);
    if (endedAt == 0) {
      ASSERT_TRUE(BackUpTo(dir));
    } else {
      ASSERT_EQ(BackUpEndedAt(dir, endedAt), kEnded);
      ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName()));
    }
    const Files now = Snapshot(dir);
    EXPECT_EQ(now.value(".T_005.txt.quilbo-old"), old.value("T_005.txt"));
    EXPECT_EQ(WithoutRecord(Visible(dir)), WithoutRecord(fresh));
    EXPECT_FALSE(now.contains(".QUILBO.SET.quilbo-journal"));
    EXPECT_FALSE(now.contains(".T_004.txt.quilbo-old"));
  }
  // The next backup finds it beside a T_005.txt of other bytes (an earlier
  // T_005.txt that differs from the one written since): it may be in no
  // other place, so it is kept and the backup refused, the folder as it
  // was. (An exact copy of the file in place goes: see the next test.)
  QByteArray earlier = old.value("T_005.txt");
  earlier += "\"01\"\r\n";
  ASSERT_NE(earlier, Snapshot(dir).value("T_005.txt"));
  Files withEarlier = Snapshot(dir);
  withEarlier.insert(".T_005.txt.quilbo-old", earlier);
  Put(dir, withEarlier);
  const Files before = Snapshot(dir);
  EXPECT_FALSE(BackUpTo(dir));
  EXPECT_EQ(Snapshot(dir), before);
}

// A step of the recovery the system refuses names the file as the user
// knows it and the reason to mend.
TEST_F(Safety, ARecoveryStepRefusedByAReadOnlyFolderSaysSo) {
  const QString dir = folder("read-only");
  QDir().mkpath(dir);
  ASSERT_EQ(BackUpEndedAt(dir, 2), kEnded);
  // Its first step removes the part file of T_001.txt.
  maintenance::SetRecoveryStepHook([](int) {
    errno = EROFS;
    return false;
  });
  try {
    maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName());
    ADD_FAILURE() << "recovered";
  } catch (const Failure& e) {
    EXPECT_TRUE(e.text().contains(QStringLiteral("无法复原文件“T_001.txt”：该文件夹是只读的"))) << e.text().toStdString();
    EXPECT_TRUE(e.text().contains(QStringLiteral("请确认可以写入该文件夹"))) << e.text().toStdString();
  }
  maintenance::SetRecoveryStepHook({});
  ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName()));
  EXPECT_TRUE(Snapshot(dir).isEmpty());
}

// A journal of an earlier format left by an interrupted write is still
// recovered: undone before the new record is in place, finished after.
// Version 3 is the journal without its closing checksum; version 2 has no
// old checksums either.
TEST_F(Safety, AJournalOfThePreviousFormatIsStillRecovered) {
  Files old, fresh;
  TwoBackups(old, fresh);
  for (const int version : {3, 2})
  for (const int endedAt : {2, 3, 30, 59}) {
    SCOPED_TRACE(endedAt);
    SCOPED_TRACE(version);
    const QString dir = folder("previous-format");
    Put(dir, old);
    ASSERT_EQ(BackUpEndedAt(dir, endedAt), kEnded);
    EditJournal(dir, [version](QList<QByteArray>& l) {
      l[0] = "Quilbo journal " + QByteArray::number(version) + "\r";
      if (version == 3) return;
      for (QByteArray& line : l)
        if (line.startsWith("file\t") && line.count('\t') == 4) line = line.left(line.lastIndexOf('\t')) + "\r";
    });
    ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName()));
    const Files now = Snapshot(dir);
    if (endedAt < 59)
      EXPECT_EQ(now, old);
    else
      EXPECT_TRUE(WithoutRecord(now) == WithoutRecord(fresh) && now.contains(maintenance::FolderRecordName()));
  }
}

namespace {

// Runs body in a child process; its exit code, or -1 when it has not ended
// within seconds (the child is then killed): a hang fails, never blocks.
int InChildWithin(int seconds, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  if (child < 0) return -2;
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    usleep(50 * 1000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

// The names in a folder, hidden and special ones included, with their
// kinds; an ordinary file's bytes too (nothing else is opened).
QStringList Entries(const QString& dir) {
  QStringList out;
  for (const QFileInfo& i : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                    QDir::Name)) {
    QString line = i.fileName();
    if (i.isSymLink()) line += " -> " + i.symLinkTarget();
    else if (i.isDir()) line += "/";
    else if (i.isFile()) line += " " + QString::fromLatin1(QCryptographicHash::hash(ReadBytes(i.filePath()), QCryptographicHash::Sha256).toHex());
    else line += " (special)";
    out << line;
  }
  return out;
}

// Something not ours under a name: a FIFO, a link to a device, a folder.
struct Foreign {
  const char* what;
  std::function<bool(const QString& path)> make;
};
const Foreign kForeign[] = {
    {"a FIFO", [](const QString& p) { return mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
    {"a link to /dev/zero", [](const QString& p) { return QFile::link("/dev/zero", p); }},
    {"a folder", [](const QString& p) { return QDir().mkpath(p + "/x"); }},
};

}  // namespace

// A backup that cannot move one file aside (something not ours stands
// under the name it would be moved to, or the move fails half-way) is
// refused, and the folder is the earlier backup, whole: every file the
// write moved is back in the same run, whatever stands under a name it never
// used, and the restore reads it. A recovery finding a name that still
// holds its old bytes has nothing to do there and leaves the foreign object
// alone.
TEST_F(Safety, ABackupThatCannotMoveAFileAsideLeavesTheEarlierBackupWhole) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("blocked");
  const QString blocker = dir + ".T_005.txt.quilbo-old";
  // Steps: the journal, then the record and T_001.txt… moved aside.
  constexpr int kMoveOfT005 = 7;
  struct Case {
    const char* what;
    std::function<void()> before;  // around the write
    std::function<bool(int)> hook;
  };
  const Case cases[] = {
      {"a folder there before", [&] { QDir().mkpath(blocker + "/x"); }, {}},
      {"a folder put there while the backup runs", [] {},
       [&](int step) {
         if (step == kMoveOfT005) QDir().mkpath(blocker + "/x");
         return true;
       }},
      {"a move refused, a folder put under a name not yet used", [] {},
       [&](int step) {
         if (step != kMoveOfT005) return true;
         QDir().mkpath(dir + ".T_009.txt.quilbo-old/x");
         errno = EIO;
         return false;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(dir, old);
    c.before();
    maintenance::SetWriterStepHook(c.hook);
    const Result written = maintenance::DataBackUp(quilbo::Run().CurrentCID, Request(dir));
    const QStringList boxes = ResultTexts(written);
    EXPECT_FALSE(written.ok());
    maintenance::SetWriterStepHook({});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("无法移开原有的文件"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("T_005.txt")) << boxes[0].toStdString();
    EXPECT_EQ(Snapshot(dir), old);
    // The foreign folder is left where it stood.
    EXPECT_EQ(QDir(dir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    QString why;
    EXPECT_TRUE(ReadsWhole(dir, &why)) << why.toStdString();
  }
  // A file not ours under the moved-aside name of a name that held nothing
  // (T_023.txt): no move of this write's reached it, and it stays.
  Files without23 = old;
  without23.remove("T_023.txt");
  without23.insert(".T_023.txt.quilbo-old", "not ours\r\n");
  for (const int failAt : {kMoveOfT005, 48}) {
    SCOPED_TRACE(failAt);
    Put(dir, without23);
    maintenance::SetWriterStepHook([failAt](int step) { return step != failAt; });
    EXPECT_FALSE(BackUpTo(dir));
    maintenance::SetWriterStepHook({});
    EXPECT_EQ(Snapshot(dir), without23);
  }
  // The write ended (the program gone) before T_005.txt moved; then a
  // folder appeared under its moved-aside name: the recovery puts back the
  // four files and the record, and leaves the folder.
  Put(dir, old);
  ASSERT_EQ(BackUpEndedAt(dir, kMoveOfT005), kEnded);
  ASSERT_TRUE(QDir().mkpath(blocker + "/x"));
  ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName()));
  EXPECT_EQ(Snapshot(dir), old);
  EXPECT_TRUE(QFileInfo(blocker + "/x").isDir());
}

// An earlier version of the program removed its journal even when the
// removal of a moved-aside file failed, and left that file hidden for good.
// Such a file belongs to no set (no journal names it): the next backup into
// the folder writes as it did then, the hidden file gone, instead of
// refusing every backup from then on.
TEST_F(Safety, AHiddenFileAnEarlierVersionLeftBehindDoesNotBlockTheNextBackup) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("left-behind");
  Files before = old;
  before.insert(".T_005.txt.quilbo-old", old.value("T_005.txt"));
  before.insert(".QUILBO.SET.quilbo-old", old.value("QUILBO.SET"));
  Put(dir, before);
  ASSERT_TRUE(BackUpTo(dir));
  const Files after = Snapshot(dir);
  EXPECT_FALSE(after.contains(".T_005.txt.quilbo-old"));
  EXPECT_FALSE(after.contains(".QUILBO.SET.quilbo-old"));
  QString why;
  EXPECT_TRUE(ReadsWhole(dir, &why)) << why.toStdString();
  EXPECT_EQ(Visible(dir).keys(), old.keys());
}

// A pipe or a device under a moved-aside name, or under a name the backup
// writes, is refused at once, naming what it is, the folder untouched: a
// read of it would never end. (A folder there already was refused.)
TEST_F(Safety, APipeOrDeviceUnderAFilesNameIsRefusedAtOnce) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("special");
  for (const Foreign& f : kForeign) {
    SCOPED_TRACE(f.what);
    // A write ended after its record took its name: T_009.txt… still aside.
    Put(dir, old);
    ASSERT_EQ(BackUpEndedAt(dir, 59), kEnded);
    const QString aside = dir + ".T_023.txt.quilbo-old";
    ASSERT_TRUE(QFile::remove(aside));
    ASSERT_TRUE(f.make(aside));
    const QStringList before = Entries(dir);
    EXPECT_EQ(InChildWithin(20,
                            [&] {
                              try {
                                maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName());
                                return 1;
                              } catch (const Failure& e) {
                                return e.text().contains(QStringLiteral("文件夹没有改动")) ? 0 : 2;
                              }
                            }),
              0)
        << "-1: the recovery hung";
    EXPECT_EQ(Entries(dir), before);

    // A backup into a folder whose T_005.txt is one.
    Put(dir, old);
    ASSERT_TRUE(QFile::remove(dir + "T_005.txt"));
    ASSERT_TRUE(f.make(dir + "T_005.txt"));
    const QStringList into = Entries(dir);
    const bool isFolder = QFileInfo(dir + "T_005.txt").isDir();
    EXPECT_EQ(InChildWithin(20,
                            [&] {
                              const Result written = maintenance::DataBackUp(quilbo::Run().CurrentCID, Request(dir));
                              const QStringList boxes = ResultTexts(written);
                              if (written.ok() || boxes.size() != 1) return 1;
                              const QString text = boxes[0];
                              const QString says = isFolder ? QStringLiteral("同名的文件夹") : QStringLiteral("这不是普通的文件");
                              return text.contains(says) && text.contains("T_005.txt") ? 0 : 2;
                            }),
              0)
        << "-1: the backup hung; 2: another message";
    EXPECT_EQ(Entries(dir), into);
  }
}

// The journal a refusal advises deleting is what lets the files moved aside
// come back: the advice names the hidden files that hold the earlier set
// first, so that no user deletes it and leaves them hidden.
TEST_F(Safety, AdviceToDeleteTheJournalFirstNamesTheHiddenEarlierFiles) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("advice");
  Put(dir, old);
  ASSERT_EQ(BackUpEndedAt(dir, 7), kEnded);
  // A foreign file where T_002.txt comes back: refused.
  Put(dir + "T_002.txt", "foreign\r\n");
  try {
    maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName());
    ADD_FAILURE() << "obeyed";
  } catch (const Failure& e) {
    const QString text = e.text();
    const qsizetype del = text.indexOf(QStringLiteral("删除其中的隐藏文件"));
    ASSERT_GE(del, 0) << text.toStdString();
    for (const char* hidden : {".QUILBO.SET.quilbo-old", ".T_001.txt.quilbo-old", ".T_004.txt.quilbo-old"}) {
      const qsizetype at = text.indexOf(QString::fromLatin1(hidden));
      EXPECT_TRUE(at >= 0 && at < del) << hidden << ": " << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("改回原来的名字"))) << text.toStdString();
  }
}

// A write that fails after its journal is in place and whose undo fails too
// (the folder read-only by then) keeps every part file with the journal:
// the next reader, the folder writable again, puts the earlier files back
// whole. The same when the new set brings a name the folder did not hold
// (its new file is told from a foreign one by the new record's part).
TEST_F(Safety, AWriteWhoseUndoFailsTooIsUndoneWholeByTheNextReader) {
  Files old, fresh;
  TwoBackups(old, fresh);
  Files without23 = old;
  without23.remove("T_023.txt");
  const QString dir = folder("undo-fails");
  struct Case {
    const char* what;
    Files start;
    int failAt;  // the writer's step that fails
  };
  // The journal, the moves aside, then the renames: T_010.txt's; the
  // record's, the last, after T_023.txt took its name.
  const Case cases[] = {{"the earlier backup", old, 35}, {"a folder without T_023.txt", without23, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(dir, c.start);
    Files left;
    maintenance::SetWriterStepHook([&c](int step) { return step != c.failAt; });
    maintenance::SetRecoveryStepHook([&](int) {
      if (left.isEmpty()) left = Snapshot(dir);
      errno = EROFS;
      return false;
    });
    EXPECT_FALSE(BackUpTo(dir));
    maintenance::SetWriterStepHook({});
    maintenance::SetRecoveryStepHook({});
    ASSERT_FALSE(left.isEmpty()) << "no undo was tried";
    EXPECT_EQ(Snapshot(dir), left);
    EXPECT_TRUE(left.contains(".QUILBO.SET.quilbo-journal"));
    EXPECT_TRUE(left.contains(".QUILBO.SET.quilbo-part"));
    ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName()));
    EXPECT_EQ(Snapshot(dir), c.start);
  }
}

// A file another program puts under a name that held nothing, after the
// journal is written: it is kept, not replaced, and the write fails with
// the folder as it was besides.
TEST_F(Safety, AFileAnotherProgramPutsUnderAFreeNameIsKept) {
  Files old, fresh;
  TwoBackups(old, fresh);
  Files without23 = old;
  without23.remove("T_023.txt");
  const QString dir = folder("raced");
  Put(dir, without23);
  maintenance::SetWriterStepHook([&](int step) {
    if (step == 2) Put(dir + "T_023.txt", "another program's\r\n");
    return true;
  });
  EXPECT_FALSE(BackUpTo(dir));
  maintenance::SetWriterStepHook({});
  Files expected = without23;
  expected.insert("T_023.txt", "another program's\r\n");
  EXPECT_EQ(Snapshot(dir), expected);
}

// A journal of the first version (no "previous", no checksums) beside the
// old record still in place, its run another's: the write is undone, not
// taken as committed; a foreign folder under a moved-aside name of a file
// still in place is left alone.
TEST_F(Safety, AFirstVersionJournalBesideTheOldRecordIsUndone) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("version-1");
  Put(dir, old);
  ASSERT_EQ(BackUpEndedAt(dir, 2), kEnded);
  EditJournal(dir, [](QList<QByteArray>& l) {
    QList<QByteArray> v1{l[1]};
    for (const QByteArray& line : l)
      if (line.startsWith("file\t")) v1 << "file\t" + line.split('\t')[1] + "\r";
    l = v1;
  });
  ASSERT_TRUE(ReadBytes(dir + ".QUILBO.SET.quilbo-journal").startsWith("run\t"));
  ASSERT_TRUE(QDir().mkpath(dir + ".T_005.txt.quilbo-old/x"));
  ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(dir, maintenance::FolderRecordName()));
  EXPECT_EQ(Snapshot(dir), old);
  EXPECT_TRUE(QFileInfo(dir + ".T_005.txt.quilbo-old/x").isDir());
}

// A step of the writer the system refuses, or a file it cannot write,
// names the file as the user knows it (never a hidden working name) and the
// system's reason in Chinese.
TEST_F(Safety, AFailedStepNamesTheFileAndTheReasonInChinese) {
  Files old, fresh;
  TwoBackups(old, fresh);
  const QString dir = folder("reasons");
  const struct {
    int step;  // the journal, the moves aside (the record first), the renames
    int err;
    const char* file;
    const char* says;
  } cases[] = {
      {1, EIO, "QUILBO.SET", "无法写入文件"},           {2, EROFS, "QUILBO.SET", "无法移开原有的文件"},
      {6, EACCES, "T_004.txt", "无法移开原有的文件"},   {26, ENOSPC, "T_001.txt", "无法写入文件"},
      {30, ENOENT, "T_005.txt", "无法写入文件"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    Put(dir, old);
    maintenance::SetWriterStepHook([&c](int step) {
      if (step != c.step) return true;
      errno = c.err;
      return false;
    });
    const Result written = maintenance::DataBackUp(quilbo::Run().CurrentCID, Request(dir));
    const QStringList boxes = ResultTexts(written);
    EXPECT_FALSE(written.ok());
    maintenance::SetWriterStepHook({});
    ASSERT_EQ(boxes.size(), 1);
    const QString text = boxes[0];
    EXPECT_TRUE(text.contains(QStringLiteral("%1“%2%3”：%4。").arg(QString::fromUtf8(c.says), QDir::toNativeSeparators(dir),
                                                                   QString::fromLatin1(c.file), SystemErrorText(c.err))))
        << text.toStdString();
    EXPECT_FALSE(text.contains("quilbo")) << text.toStdString();
    EXPECT_EQ(Snapshot(dir), old);
  }
  // A part file that cannot be written is named as the file it becomes.
  const QString part = "/backup/.T_001.txt.quilbo-part";
  for (const int err : {EIO, EROFS, EACCES}) {
    QFile file(part);
    errno = err;
    const QString text = maintenance::WriteProblem(part, file);
    EXPECT_TRUE(text.startsWith(QStringLiteral("无法写入文件“/backup/T_001.txt”：%1。").arg(SystemErrorText(err))))
        << text.toStdString();
  }
  QFile full("/dev/full");
  ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  EXPECT_NE(full.write(QByteArray(4096, 'x')), 4096);
  const QString text = maintenance::WriteProblem("/backup/.T_004.txt.quilbo-part", full);
  EXPECT_TRUE(text.startsWith(QStringLiteral("磁盘空间不足，无法写入文件“/backup/T_004.txt”。"))) << text.toStdString();
}
