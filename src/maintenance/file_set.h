#pragma once
// A set of files written together (a backup, a month pair, the exchange
// files) and the set record that describes it.
//
// The files keep their layouts byte for byte; beside them the writer puts a
// small record of its own, written last:
//
//   Quilbo file set 1
//   kind<TAB>backup                        backup | month | exchange
//   set<TAB>01<TAB>家庭账簿                 set id and name
//   period<TAB>2000/01/01<TAB>2000/12/31   the period the files hold
//   time<TAB>2026/12/14 15:30:00           when they were written
//   run<TAB>{…}                            this run's mark
//   file<TAB>T_001.txt<TAB>248<TAB><sha256> each file: records, checksum
//   …
//   end<TAB>23                             number of file lines
//
// (UTF-8, CR LF.) A reader checks every file against it before anything
// changes: a file missing, changed, cut short or from another run does not
// match its line.
//
// The writer leaves the folder wholly new or wholly as it was, even when the
// program ends between two of its steps:
//   1. every file, the record included, is written under a hidden part name
//      and flushed to disk;
//   2. a journal is put in place naming the run, the run of the record it
//      replaces and, for every file, the new file's checksum and whether its
//      name already held a file (and that file's checksum), closed by a
//      checksum of its own bytes;
//   3. the files of those names already in the folder (the old record first)
//      are moved aside under hidden names;
//   4. the part files take their real names, the record last: the record in
//      place with this run's mark is the moment the new set counts;
//   5. the files this write moved aside and the journal are removed (a file
//      that cannot be removed keeps the journal, so that the next one
//      removes it); whatever else stands under a hidden name stays.
// The folder is synced after each of steps 2 to 5, so that its renames
// reach the disk in that order. A sync that fails (of a part file, or of
// the folder) before the new set counts fails the write, undone as any
// failed step; one after it counts (the folder's sync once the record is in
// place, or the tidying's) lets the work stand and says that it could not
// be confirmed on the disk (unconfirmed(), Written()). For a month pair,
// which counts once its mark is committed, the folder's sync before that
// commit fails the export.
// A write that ended between 2 and 5 is finished (record in place) or undone
// (old files put back, new ones removed) by RecoverInterruptedWrite, which
// the next writer and every reader of the folder call first, before reading
// anything of it. A month pair counts only once its export's mark is
// committed (month_files.h): while its old files are still aside, the
// recovery asks the reader's books for that run's stored outcome, keeps the
// new pair when it is finished and undoes the write when it is begun; while
// the books cannot tell (the database cannot be read, or it never held
// that run: the folder was written with other books) it changes nothing and
// fails, saying why and what to do. The recovery may itself end anywhere and be run again: it
// checks the whole journal before its first change (its own checksum; every
// "old" file against the earlier record moved aside, which lists the
// earlier files with their checksums; everything against the folder), puts
// a moved-aside file back only as it was and only over the new file, removes
// a file under a real name only where the journal says that name held
// nothing before and the file holds the new bytes, and removes the journal
// last, once the folder's sync has put its changes on the disk (a sync that
// fails stops it, the journal kept for the next one). It opens only ordinary files (a pipe or a device there is refused
// at once), and leaves alone whatever stands under the hidden name of a
// name that was never moved (one that held nothing, or still holds its old
// bytes).
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/db/result.h"

namespace quilbo::maintenance {

enum class SetKind { Backup, Month, Exchange };

// "备份数据", "单月数据", "中日文版交换数据": how messages name a kind.
QString KindName(SetKind kind);

struct SetRecord {
  struct File {
    QString name;
    qint64 records = 0;
    QByteArray sha256;  // hex
  };
  SetKind kind = SetKind::Backup;
  QString cid;
  QString setName;
  QString periodStart;  // 'yyyy/mm/dd'
  QString periodEnd;
  QString time;         // 'yyyy/MM/dd hh:mm:ss'
  QString run;
  std::vector<File> files;
  QString recordFile;   // the record's own file name, as read

  const File* find(const QString& name) const;
  QByteArray text() const;
};

// The hidden name a file is written under, beside its final name, until the
// set it belongs to is committed.
QString PartName(const QString& finalPath);

// The record's name for a backup or exchange folder.
QString FolderRecordName();
// The names of the 23 files of a whole backup or exchange folder, in their
// order: T_001.txt to T_023.txt.
QStringList FolderFileNames();
// The record's name for a month pair, beside its two files.
QString MonthRecordName(const QString& lineFileName);

// The file of that name in the folder: the exact name when it is a file,
// else the one whose name differs only in letter case (the file picker
// matches names without regard to case, and so does the import that follows
// it); the exact path when neither exists.
QString FileInFolder(const QString& folder, const QString& name);

// What stands under a name that should be an ordinary file (a folder or a
// link to one, a link to nothing, a device, a pipe), as a refusal's reason.
QString NotAFile(const QString& path);

// A reader's check before it counts or reads the files of names in folder
// (letter case ignored, as FileInFolder): the first of them that stands
// there but is no ordinary file throws RecordFileError naming it and what
// it is (NotAFile). A pipe or a device would never be read to its end.
void RefuseWhatIsNoFile(const QString& folder, const QStringList& names);

// A failure to write a file, named as the user can act on it (a part file as
// the file it becomes): a full disk as the lack of space, anything else with
// the system's reason (errno, read first) in Chinese.
QString WriteProblem(const QString& path, const QFile& file);

// Writes one set of files into a folder; see the steps above. Every failure
// throws Failure (kOwnError) after the folder has been put back as it
// was (every file moved aside back in place, whatever stands under a name
// the write never used; when a step of that fails, the journal stays for the
// next one); the destructor removes the part files of a write never
// committed.
class FileSetWriter {
 public:
  FileSetWriter(QString folder, QString recordName, SetRecord header);
  ~FileSetWriter();
  FileSetWriter(const FileSetWriter&) = delete;
  FileSetWriter& operator=(const FileSetWriter&) = delete;

  // Opens the part file of name (a plain file name) for writing.
  QFile& open(const QString& name);
  // Finishes the file opened last: flushed, synced to disk, its checksum
  // taken; records is the number of record lines written.
  void close(qint64 records);
  // Steps 2 to 5.
  void commit();
  // Steps 2 to 4: the new set counts; the files it replaced stay aside, and
  // the journal with them, for a write whose outcome is decided after (the
  // month export's mark). Then finish() or takeBack(). A folder sync that
  // fails here undoes the write and throws: the decision that follows must
  // find the new files on the disk.
  void commitKeepingOld();
  // Step 5.
  void finish();
  // Undoes a write committed by commitKeepingOld: the new files out, the
  // old ones back. When a step of that fails, the journal stays and the next
  // writer or reader finishes it (for a month pair, as its run tells).
  void takeBack();
  // The part files removed; nothing in the folder changes.
  void discard();

  const SetRecord& record() const { return record_; }
  // Empty, or the words for a folder sync that failed once the new set
  // counted (the record in place, or for commitKeepingOld the tidying of
  // finish()): the work is done but not known to be on the disk.
  const QString& unconfirmed() const { return unconfirmed_; }

 private:
  QString path(const QString& name) const;
  // Steps 2 to 4, but for the folder's last sync.
  void putInPlace();
  int syncFolder() const;
  void noteUnconfirmed(int err);
  bool step();

  QString folder_;
  QString recordName_;
  SetRecord record_;
  std::unique_ptr<QFile> file_;
  QString fileName_;
  QStringList written_;
  // The names whose files this write moved aside (the record first): all
  // that step 5 removes.
  QStringList moved_;
  QString unconfirmed_;
  int steps_ = 0;
  bool committed_ = false;
};

// Success: a set written whole. With unconfirmed (a writer's unconfirmed())
// not empty, it carries that box, naming procedure, as a step that failed
// and let the work go on.
Result Written(const QString& unconfirmed, const QString& procedure);

// Finishes or undoes a write that ended between its steps (see above);
// nothing when the folder holds none. Throws Failure when the folder
// cannot be put in order (a folder that cannot be written; the journal stays
// for the next try) or when the journal does not fit the folder (damaged,
// edited, from another folder or write, or a journal of an earlier version
// that does not tell which files are new): then nothing is changed. The
// message names the file as the user knows it and what to do.
void RecoverInterruptedWrite(const QString& folder, const QString& recordName);

// The record of the folder; nullopt when there is none. Throws
// RecordFileError when it is damaged or not a record.
std::optional<SetRecord> ReadSetRecord(const QString& folder, const QString& recordName);

// Checks every file the record names against it and that the record is of
// kind and holds exactly the expected names (in that order, when given).
// Throws RecordFileError naming the first file that does not match.
void CheckFilesAgainstRecord(const QString& folder, const SetRecord& record, SetKind kind,
                             const QStringList& expectedNames);

// Tests: called before each irreversible step of a writer (1-based count
// across the writer's steps); a false makes that step fail as a failed
// rename would. An empty function removes the hook.
using WriterStepHook = std::function<bool(int step)>;
void SetWriterStepHook(WriterStepHook hook);
// The same for the recovery's steps (each rename or removal, the journal's
// removal last).
void SetRecoveryStepHook(WriterStepHook hook);

}  // namespace quilbo::maintenance
