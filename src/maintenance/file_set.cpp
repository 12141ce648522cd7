#include "maintenance/file_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "maintenance/month_files_internal.h"
#include "maintenance/record_file.h"
#include "platform/core/system_error.h"
#include "platform/db/result.h"

namespace quilbo::maintenance {

namespace {

const QByteArray kRecordHeading = "Quilbo file set 1";

WriterStepHook& Hook() {
  static WriterStepHook hook;
  return hook;
}

WriterStepHook& RecoveryHook() {
  static WriterStepHook hook;
  return hook;
}

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

QString OldName(const QString& name) { return QStringLiteral(".") + name + QStringLiteral(".quilbo-old"); }
QString JournalName(const QString& recordName) { return QStringLiteral(".") + recordName + QStringLiteral(".quilbo-journal"); }

QString KindKey(SetKind kind) {
  switch (kind) {
    case SetKind::Month: return QStringLiteral("month");
    case SetKind::Exchange: return QStringLiteral("exchange");
    case SetKind::Backup: break;
  }
  return QStringLiteral("backup");
}

std::optional<SetKind> KindOfKey(const QString& key) {
  for (SetKind k : {SetKind::Backup, SetKind::Month, SetKind::Exchange})
    if (KindKey(k) == key) return k;
  return std::nullopt;
}

bool Rename(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool Remove(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0; }

bool Exists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

// Only an ordinary file is opened: a pipe would never answer, a device never
// end. Empty for anything else.
QByteArray Sha256Of(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  if (!h.addData(&f)) return {};
  return h.result().toHex();
}

// A working name (moved aside, part, journal, the journal's part) as the
// user knows the file: the name it stands for.
QString ShownName(const QString& path) {
  QString name = QFileInfo(path).fileName();
  for (const QString& suffix : {QStringLiteral(".quilbo-old"), QStringLiteral(".quilbo-part"), QStringLiteral(".quilbo-journal")})
    if (name.startsWith(u'.') && name.endsWith(suffix)) return ShownName(name.mid(1, name.size() - 1 - suffix.size()));
  return name;
}

// The path of the file as the user knows it: a part file is the file it
// becomes.
QString ShownPath(const QString& path) {
  const QFileInfo info(path);
  return Native(QDir(info.path()).filePath(ShownName(path)));
}

QString OpenProblem(const QString& path, int err) {
  return QStringLiteral("无法打开文件“%1”：%2。").arg(ShownPath(path), SystemErrorText(err));
}

}  // namespace

QString NotAFile(const QString& path) {
  if (QFileInfo(path).isDir()) return QStringLiteral("同名的文件夹（或指向文件夹的链接）已存在。");
  if (QFileInfo(path).isSymLink() && !QFileInfo(path).exists()) return QStringLiteral("这是一个指向不存在的文件的链接。");
  return QStringLiteral("这不是普通的文件（是设备、管道或类似的特殊文件）。");
}

namespace {

// Writes bytes to path (a part name), flushed and synced; throws.
void WriteSynced(const QString& path, const QByteArray& bytes) {
  QFile::remove(path);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw Failure(kOwnError, OpenProblem(path, errno));
  if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(f.handle()) != 0)
    throw Failure(kOwnError, WriteProblem(path, f));
  f.close();
}

// Makes the renames and removals in folder durable: 0, or the errno of the
// failure (a rename not on the disk may be undone by a power cut).
[[nodiscard]] int SyncFolderOf(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno != 0 ? errno : EIO;
  const int err = ::fsync(fd) == 0 ? 0 : (errno != 0 ? errno : EIO);
  ::close(fd);
  return err;
}

// A folder sync that failed before the new set counts: the write fails.
QString SyncProblem(const QString& folder, int err) {
  return QStringLiteral("无法把文件夹“%1”中的改动写入磁盘：%2。\r\n请确认可以写入该位置（磁盘或存储介质没有出错，不是只读的）后再试。")
      .arg(Native(folder), SystemErrorText(err));
}

// The run mark of a record file; empty when it has none.
QString RunOf(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return {};
  while (!f.atEnd()) {
    const QByteArray line = f.readLine().trimmed();
    if (line.startsWith("run\t")) return QString::fromUtf8(line.mid(4));
  }
  return {};
}

// Finishes or undoes a folder's interrupted write; with takeBack, a write
// whose record is in place is undone all the same.
void RecoverWrite(const QString& folder, const QString& recordName, bool takeBack);

// The record read from bytes; throws RecordFileError naming the file.
SetRecord ParseSetRecord(const QString& name, const QByteArray& bytes);

// A name read from a journal or record must stay inside its folder.
bool PlainName(const QString& name) {
  return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u"." && name != u"..";
}

// The journal of a write, put in place before the first old file moves:
//
//   Quilbo journal 4
//   run<TAB>{…}                    the new record's run mark
//   previous<TAB>{…}               the run mark of the record it replaces
//   file<TAB>T_001.txt<TAB>old<TAB><sha256><TAB><old sha256>
//   file<TAB>T_002.txt<TAB>none<TAB><sha256>
//   …
//   end<TAB>24
//   sum<TAB><sha256>               the checksum of every byte before this line
//
// (the record last). "old": a file of that name was there before, with the
// old checksum; "none": there was none. The first checksum is the new
// file's. With it a recovery knows of every name whether the file under it
// may be new (only where there was none before, and only when it holds the
// new bytes) and puts back only the files that were there. The closing
// checksum tells a journal changed by one byte (an "old" read as "none")
// from the one the write put there: such a journal is not obeyed at all.
// Version 3 (the previous version) is the same without the closing line.
// Version 2 has no old checksums either: they are taken from the replaced
// record. Version 1 wrote only "run" and "file<TAB>name" lines; such a
// journal is read with what is not known left unknown.
const QByteArray kJournalHeading = "Quilbo journal 4";
const QByteArray kJournalHeading3 = "Quilbo journal 3";
const QByteArray kJournalHeading2 = "Quilbo journal 2";

struct Journal {
  struct File {
    QString name;
    std::optional<bool> hadOld;  // unknown in a journal of version 1
    QByteArray sha256;           // the new file's; empty when not known
    QByteArray oldSha256;        // the file it replaces; empty when not known
  };
  int version = 4;
  QString run;
  std::optional<QString> previous;  // unknown in a journal of version 1
  std::vector<File> files;
};

QByteArray JournalText(const Journal& j) {
  QByteArray out = kJournalHeading + "\r\n";
  out += "run\t" + j.run.toUtf8() + "\r\n";
  out += "previous\t" + j.previous.value_or(QString()).toUtf8() + "\r\n";
  for (const Journal::File& f : j.files) {
    out += "file\t" + f.name.toUtf8() + "\t" + (f.hadOld.value_or(true) ? "old" : "none") + "\t" + f.sha256;
    if (f.hadOld.value_or(true)) out += "\t" + f.oldSha256;
    out += "\r\n";
  }
  out += "end\t" + QByteArray::number(qsizetype(j.files.size())) + "\r\n";
  out += "sum\t" + QCryptographicHash::hash(out, QCryptographicHash::Sha256).toHex() + "\r\n";
  return out;
}

bool IsSha256(const QByteArray& hex) {
  if (hex.size() != 64) return false;
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The names a writer gives the files of a set beside recordName: a backup's
// or exchange folder's catalogue names, or a month record's pair.
bool OwnName(const QString& recordName, const QString& name) {
  if (recordName == FolderRecordName()) {
    static const QRegularExpression catalogueName(QStringLiteral("^[A-Za-z0-9_]+\\.txt$"));
    return catalogueName.match(name).hasMatch();
  }
  const QString base = QFileInfo(recordName).completeBaseName();
  if (recordName.endsWith(QStringLiteral(".SET")) && base.startsWith(QStringLiteral("Data")))
    return name == base + QStringLiteral(".CSV") || name == QStringLiteral("Kaisha") + base.mid(4) + QStringLiteral(".CSV");
  for (QChar c : name)
    if (c.category() == QChar::Other_Control) return false;
  return PlainName(name) && !name.startsWith(u'.') && name.trimmed() == name;
}

// The journal's bytes as a journal of recordName's set; nullopt when they
// cannot be read as one (damaged, hand-edited, or not ours): every name one
// of the set's own, once, the record last and only there.
std::optional<Journal> ParseJournal(const QByteArray& bytes, const QString& recordName) {
  QList<QByteArray> lines = bytes.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QByteArray& line : lines) {
    if (!line.endsWith('\r')) return std::nullopt;
    line.chop(1);
  }
  if (lines.isEmpty()) return std::nullopt;
  Journal j;
  if (lines[0] == kJournalHeading) {
    // Its own bytes up to the closing line must give the checksum that line
    // names; then it is read as version 3.
    const qsizetype sumAt = bytes.lastIndexOf("sum\t");
    if (lines.size() < 2 || !lines.last().startsWith("sum\t") || sumAt < 0 ||
        QCryptographicHash::hash(bytes.left(sumAt), QCryptographicHash::Sha256).toHex() != lines.last().mid(4))
      return std::nullopt;
    lines.removeLast();
  }
  if (lines[0] != kJournalHeading && lines[0] != kJournalHeading3 && lines[0] != kJournalHeading2) {
    // Version 1: a run line, then one line per file.
    if (!lines[0].startsWith("run\t")) return std::nullopt;
    j.version = 1;
    j.run = QString::fromUtf8(lines[0].mid(4));
    for (qsizetype i = 1; i < lines.size(); ++i) {
      if (!lines[i].startsWith("file\t")) return std::nullopt;
      j.files.push_back({QString::fromUtf8(lines[i].mid(5)), std::nullopt, {}, {}});
    }
  } else {
    j.version = lines[0] == kJournalHeading ? 4 : lines[0] == kJournalHeading3 ? 3 : 2;
    if (lines.size() < 4) return std::nullopt;
    const QList<QByteArray> run = lines[1].split('\t');
    const QList<QByteArray> previous = lines[2].split('\t');
    const QList<QByteArray> end = lines.last().split('\t');
    if (run.size() != 2 || run[0] != "run" || previous.size() != 2 || previous[0] != "previous" || end.size() != 2 ||
        end[0] != "end" || end[1] != QByteArray::number(lines.size() - 4))
      return std::nullopt;
    j.run = QString::fromUtf8(run[1]);
    j.previous = QString::fromUtf8(previous[1]);
    if (j.run.isEmpty() || j.run == *j.previous) return std::nullopt;
    for (qsizetype i = 3; i < lines.size() - 1; ++i) {
      const QList<QByteArray> file = lines[i].split('\t');
      if (file.size() < 4 || file[0] != "file" || (file[2] != "old" && file[2] != "none") || !IsSha256(file[3]))
        return std::nullopt;
      const bool old = file[2] == "old";
      // Versions 3 and 4 name the old file's checksum on an "old" line.
      const qsizetype fields = j.version >= 3 && old ? 5 : 4;
      if (file.size() != fields || (fields == 5 && !IsSha256(file[4]))) return std::nullopt;
      j.files.push_back({QString::fromUtf8(file[1]), old, file[3], fields == 5 ? file[4] : QByteArray()});
    }
  }
  if (j.files.empty() || j.files.back().name != recordName) return std::nullopt;
  QStringList seen;
  for (size_t i = 0; i + 1 < j.files.size(); ++i) {
    const QString& name = j.files[i].name;
    if (!OwnName(recordName, name) || name.compare(recordName, Qt::CaseInsensitive) == 0 ||
        seen.contains(name, Qt::CaseInsensitive))
      return std::nullopt;
    seen << name;
  }
  return j;
}

}  // namespace

QString KindName(SetKind kind) {
  switch (kind) {
    case SetKind::Month: return QStringLiteral("单月数据");
    case SetKind::Exchange: return QStringLiteral("中日文版交换数据");
    case SetKind::Backup: break;
  }
  return QStringLiteral("备份数据");
}

QString FolderRecordName() { return QStringLiteral("QUILBO.SET"); }

QStringList FolderFileNames() {
  QStringList names;
  for (int i = 1; i <= 23; ++i) names << QStringLiteral("T_%1.txt").arg(i, 3, 10, QLatin1Char('0'));
  return names;
}

QString MonthRecordName(const QString& lineFileName) {
  return QFileInfo(lineFileName).completeBaseName() + QStringLiteral(".SET");
}

QString FileInFolder(const QString& folder, const QString& name) {
  const QDir dir(folder);
  if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  return dir.filePath(name);
}

void RefuseWhatIsNoFile(const QString& folder, const QStringList& names) {
  const QDir dir(folder);
  const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    if (QFileInfo(FileInFolder(folder, name)).isFile()) continue;
    for (const QString& entry : entries)
      if (entry.compare(name, Qt::CaseInsensitive) == 0) throw RecordFileError(entry, 0, NotAFile(dir.filePath(entry)));
  }
}

const SetRecord::File* SetRecord::find(const QString& name) const {
  for (const File& f : files)
    if (f.name.compare(name, Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}

QByteArray SetRecord::text() const {
  QByteArray out = kRecordHeading + "\r\n";
  auto line = [&out](const QStringList& fields) { out += fields.join(u'\t').toUtf8() + "\r\n"; };
  line({QStringLiteral("kind"), KindKey(kind)});
  line({QStringLiteral("set"), cid, setName});
  line({QStringLiteral("period"), periodStart, periodEnd});
  line({QStringLiteral("time"), time});
  line({QStringLiteral("run"), run});
  for (const File& f : files) line({QStringLiteral("file"), f.name, QString::number(f.records), QString::fromLatin1(f.sha256)});
  line({QStringLiteral("end"), QString::number(files.size())});
  return out;
}

QString WriteProblem(const QString& path, const QFile& file) {
  const int err = errno;
  const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
  // Some failures reach us without their reason ("Unknown error"): a folder
  // whose disk is (nearly) full names the lack of space all the same.
  const QStorageInfo disk(QFileInfo(path).absolutePath());
  const bool nearlyFull = disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < 1024 * 1024;
  // A part file is named as the file it becomes.
  const QString shown = ShownPath(path);
  if (err == ENOSPC || err == EDQUOT || file.errorString() == full || nearlyFull)
    return QStringLiteral("磁盘空间不足，无法写入文件“%1”。\r\n请腾出磁盘空间或选择其他位置后再试。").arg(shown);
  return QStringLiteral("无法写入文件“%1”：%2。\r\n请确认可以写入该位置（磁盘或存储介质没有出错，不是只读的）后再试。")
      .arg(shown, SystemErrorText(err));
}

Result Written(const QString& unconfirmed, const QString& procedure) {
  Result written;
  if (!unconfirmed.isEmpty()) written.addGoingOn(Result::error(kOwnError, unconfirmed, procedure));
  return written;
}

void SetWriterStepHook(WriterStepHook hook) { Hook() = std::move(hook); }

void SetRecoveryStepHook(WriterStepHook hook) { RecoveryHook() = std::move(hook); }

// ------------------------------------------------------------------ writer

FileSetWriter::FileSetWriter(QString folder, QString recordName, SetRecord header)
    : folder_(std::move(folder)), recordName_(std::move(recordName)), record_(std::move(header)) {
  record_.files.clear();
  record_.run = QUuid::createUuid().toString(QUuid::WithoutBraces);
  RecoverInterruptedWrite(folder_, recordName_);
}

FileSetWriter::~FileSetWriter() {
  if (!committed_) discard();
}

QString FileSetWriter::path(const QString& name) const { return QDir(folder_).filePath(name); }

int FileSetWriter::syncFolder() const { return SyncFolderOf(folder_); }

void FileSetWriter::noteUnconfirmed(int err) {
  if (unconfirmed_.isEmpty())
    unconfirmed_ = QStringLiteral("%1已经写入文件夹“%2”，但无法确认它已经写入磁盘：%3。"
                                  "如果这时断电，该文件夹中的文件可能回到写入前的样子。\r\n请检查磁盘，然后再写入一次。")
                       .arg(KindName(record_.kind), Native(folder_), SystemErrorText(err));
}

QFile& FileSetWriter::open(const QString& name) {
  const QString finalPath = path(name);
  // A folder, a pipe or a device under a file's name would stop a rename
  // half-way (or a read forever): refused before anything is written.
  if (Exists(finalPath) && !QFileInfo(finalPath).isFile())
    throw Failure(kOwnError, QStringLiteral("无法写入文件“%1”：%2\r\n请把它移走或改名后再试，或选择其他文件夹。")
                                 .arg(Native(finalPath), NotAFile(finalPath)));
  const QString part = PartName(finalPath);
  QFile::remove(part);
  file_ = std::make_unique<QFile>(part);
  fileName_ = name;
  written_ << name;
  if (!file_->open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw Failure(kOwnError, OpenProblem(part, errno));
  return *file_;
}

void FileSetWriter::close(qint64 records) {
  if (!file_) return;
  const QString finalPath = path(fileName_);
  if (!file_->flush() || ::fsync(file_->handle()) != 0) throw Failure(kOwnError, WriteProblem(finalPath, *file_));
  file_->close();
  if (file_->error() != QFileDevice::NoError) throw Failure(kOwnError, WriteProblem(finalPath, *file_));
  const QByteArray sum = Sha256Of(file_->fileName());
  if (sum.isEmpty())
    throw Failure(kOwnError, QStringLiteral("无法读回文件“%1”。").arg(Native(finalPath)));
  record_.files.push_back({fileName_, records, sum});
  file_.reset();
}

void FileSetWriter::discard() {
  file_.reset();
  // Once the journal is in place the parts are the recovery's: the new
  // record among them is what tells it the new files from the old.
  if (Exists(path(JournalName(recordName_)))) return;
  for (const QString& name : written_) QFile::remove(PartName(path(name)));
  QFile::remove(PartName(path(recordName_)));
  QFile::remove(PartName(path(JournalName(recordName_))));
  written_.clear();
}

bool FileSetWriter::step() {
  ++steps_;
  errno = 0;
  return !Hook() || Hook()(steps_);
}

void FileSetWriter::commit() {
  putInPlace();
  // The new set counts: a sync failing from here on cannot undo it, and is
  // told with the work done.
  if (const int err = syncFolder()) noteUnconfirmed(err);
  finish();
}

void FileSetWriter::commitKeepingOld() {
  putInPlace();
  // Its outcome is decided after (the month export's mark): the new files'
  // names must be on the disk before, or a power cut could leave the
  // decision standing without them. A sync that fails undoes the write.
  if (const int err = syncFolder()) {
    committed_ = false;
    takeBack();
    throw Failure(kOwnError, SyncProblem(folder_, err));
  }
}

void FileSetWriter::putInPlace() {
  auto fail = [this](const QString& text) {
    try {
      RecoverInterruptedWrite(folder_, recordName_);
    } catch (const Failure&) {
      // The journal stays; the next writer or reader finishes the undo.
    }
    throw Failure(kOwnError, text);
  };
  if (file_) close(0);
  const QString recordPath = path(recordName_);
  if (Exists(recordPath) && !QFileInfo(recordPath).isFile())
    throw Failure(kOwnError, QStringLiteral("无法写入文件“%1”：%2\r\n请把它移走或改名后再试，或选择其他文件夹。")
                                 .arg(Native(recordPath), NotAFile(recordPath)));
  // A name a file is moved aside under must be free: what stands there is
  // not ours to replace, and a move onto it could fail half-way. An
  // ordinary file there with no journal in place (the recovery ran when
  // this write began) that holds the very bytes of the file under its real
  // name is a copy an earlier version of the program left when the removal
  // that ends a write failed: it goes, nothing being lost with it. Anything
  // else (an earlier file that may exist nowhere else) stays and refuses
  // the write.
  QStringList names = written_;
  names << recordName_;
  if (!Exists(path(JournalName(recordName_))))
    for (const QString& n : names) {
      const QFileInfo aside(path(OldName(n)));
      if (!QFileInfo(path(n)).isFile() || !aside.isFile() || aside.isSymLink()) continue;
      const QByteArray inPlace = Sha256Of(path(n));
      if (!inPlace.isEmpty() && Sha256Of(aside.filePath()) == inPlace) QFile::remove(aside.filePath());
    }
  for (const QString& n : names)
    if (Exists(path(n)) && Exists(path(OldName(n))))
      throw Failure(kOwnError, QStringLiteral("无法移开原有的文件“%1”：隐藏的“%2”已存在，它不是这次写入的。"
                                              "文件夹没有改动。\r\n请把它移走后再试，或选择其他文件夹。")
                                   .arg(Native(path(n)), OldName(n)));
  WriteSynced(PartName(recordPath), record_.text());

  // The journal: from here a reader finishes or undoes this write. It
  // names, before anything moves, which names already hold a file.
  Journal journal;
  journal.run = record_.run;
  journal.previous = Exists(recordPath) ? RunOf(recordPath) : QString();
  for (const QString& n : names) {
    const SetRecord::File* f = record_.find(n);
    const QByteArray sum = f ? f->sha256 : QCryptographicHash::hash(record_.text(), QCryptographicHash::Sha256).toHex();
    // The file it replaces is put back by a recovery only as it was.
    const bool old = Exists(path(n));
    const QByteArray oldSum = old ? Sha256Of(path(n)) : QByteArray();
    if (old && oldSum.isEmpty())
      throw Failure(kOwnError, QStringLiteral("无法读取原有的文件“%1”。").arg(Native(path(n))));
    journal.files.push_back({n, old, sum, oldSum});
  }
  auto hadOld = [&journal](const QString& n) {
    for (const Journal::File& f : journal.files)
      if (f.name == n) return *f.hadOld;
    return false;
  };
  const QString journalPath = path(JournalName(recordName_));
  WriteSynced(PartName(journalPath), JournalText(journal));
  // Every sync up to the record's rename comes before the new set counts:
  // one that fails fails the write, undone.
  if (const int err = syncFolder()) throw Failure(kOwnError, SyncProblem(folder_, err));
  if (!step() || !Rename(PartName(journalPath), journalPath))
    throw Failure(kOwnError, QStringLiteral("无法写入文件“%1”：%2。").arg(ShownPath(journalPath), SystemErrorText(errno)));
  if (const int err = syncFolder()) fail(SyncProblem(folder_, err));

  // The old files aside, the old record first: from the first move on, the
  // folder holds no complete record until the new one is in place.
  QStringList moveOrder{recordName_};
  moveOrder << written_;
  for (const QString& n : moveOrder) {
    if (!hadOld(n)) continue;
    if (!step() || !Rename(path(n), path(OldName(n))))
      fail(QStringLiteral("无法移开原有的文件“%1”：%2。").arg(Native(path(n)), SystemErrorText(errno)));
    moved_ << n;
  }
  if (const int err = syncFolder()) fail(SyncProblem(folder_, err));
  // The new files in, the record last. A name that held nothing when the
  // journal was written must still hold nothing: what another program put
  // there meanwhile is not ours to replace.
  for (const QString& n : names) {
    // What another program put there meanwhile is not ours to replace.
    if (!hadOld(n) && Exists(path(n)))
      fail(QStringLiteral("无法写入文件“%1”：另一个程序在写入期间放入了同名的文件，它没有被替换。").arg(Native(path(n))));
    if (!step() || !Rename(PartName(path(n)), path(n)))
      fail(QStringLiteral("无法写入文件“%1”：%2。").arg(Native(path(n)), SystemErrorText(errno)));
  }
  committed_ = true;
}

void FileSetWriter::finish() {
  // The new set counts; what is left is tidying, which the next writer or
  // reader finishes when it is cut short here. A moved-aside file that
  // cannot be removed keeps the journal: with it the next one removes the
  // file, and only while it holds the bytes the journal names. Only what
  // this write moved aside goes: whatever stands under the hidden name of
  // a name that held nothing is not this write's (a recovery cut short
  // here leaves it too). Removals not known to be on the disk keep the
  // journal as well.
  bool left = false;
  for (const QString& n : moved_) {
    if (!Exists(path(OldName(n)))) continue;
    if (!step() || !Remove(path(OldName(n)))) left = true;
  }
  if (const int err = syncFolder()) {
    noteUnconfirmed(err);
    left = true;
  }
  if (!left && step()) Remove(path(JournalName(recordName_)));
  if (const int err = syncFolder()) noteUnconfirmed(err);
}

void FileSetWriter::takeBack() {
  try {
    RecoverWrite(folder_, recordName_, true);
  } catch (const Failure&) {
    // The journal stays; the next writer or reader finishes the undo.
  }
}

namespace {

// Why a rename or removal failed, in words the user can act on.
QString StepProblem(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: return QStringLiteral("该文件夹是只读的，或没有写入它的权限。");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘空间不足。");
    case 0: return QStringLiteral("系统没有完成这一步。");
    default: return SystemErrorText(err) + QStringLiteral("。");
  }
}

// A small file's bytes; nullopt when it is not an ordinary file or cannot be
// read (a record or journal is small; anything large is not one).
std::optional<QByteArray> SmallFile(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = f.read(1024 * 1024);
  if (!f.atEnd() || f.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

QByteArray Sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// One recovery of a folder's interrupted write. Everything is checked and
// every step decided before the first change: a journal that does not fit
// the folder (damaged, copied from another folder, left from another write,
// edited) is not obeyed, and nothing is touched.
class FolderRecovery {
 public:
  FolderRecovery(const QString& folder, const QString& recordName)
      : dir_(folder),
        folder_(folder),
        recordName_(recordName),
        journalPath_(dir_.filePath(JournalName(recordName))),
        recordPath_(dir_.filePath(recordName)) {}

  // False when there is no journal: no write was cut short.
  bool readJournal();
  // Whether the write was committed, and its new record where it is found.
  void findNewRecord();
  // The journal against the earlier record, where it still stands.
  void checkAgainstEarlierRecord();
  // The steps, decided whole; with takeBack, a committed write is undone.
  void plan(bool takeBack);
  void carryOut();

 private:
  struct Action {
    QString from, to;  // to empty: remove from
  };

  [[noreturn]] void fail(const QString& path, int err) const;
  [[noreturn]] void unsynced(int err) const;
  [[noreturn]] void damaged() const;
  // hidden: the moved-aside name of name, when what stands there is no
  // ordinary file (the message says what it is).
  [[noreturn]] void refuse(const QString& name, const QString& hidden = QString()) const;
  [[noreturn]] void outcomeUnknown(bool databaseRead) const;
  QString advice() const;
  QStringList movedAside() const;
  bool pairRunUnfinished() const;
  void planCommitted();
  void planUndo();
  void takeOldChecksumsFrom(const QString& previousPath);
  void learnFromVersion1Records(const QString& previousPath, bool previousThere);
  void planUndoOfFiles();

  QDir dir_;
  QString folder_;
  QString recordName_;
  QString journalPath_;
  QString recordPath_;
  Journal journal_;
  bool committed_ = false;
  // A committed write being undone: its record goes back to its part name
  // first, and the rest is undone as a write cut short before it.
  bool uncommit_ = false;
  bool recordInPlace_ = false;
  std::optional<SetRecord> next_;
  std::vector<Action> actions_;
};

void FolderRecovery::fail(const QString& path, int err) const {
  throw Failure(kOwnError, QStringLiteral("文件夹“%1”中有一次没有完成的写入，无法复原文件“%2”：%3\r\n"
                                          "请确认可以写入该文件夹（不是只读的文件夹或光盘，有写入的权限，"
                                          "磁盘有空间）后再试。复原之前，该文件夹中的文件不会被读取。")
                               .arg(Native(folder_), ShownName(path), StepProblem(err)));
}

void FolderRecovery::unsynced(int err) const {
  throw Failure(kOwnError, QStringLiteral("文件夹“%1”中有一次没有完成的写入，复原它的改动无法确认已经写入磁盘：%2\r\n"
                                          "请确认磁盘或存储介质没有出错后再试。复原之前，该文件夹中的文件不会被读取。")
                               .arg(Native(folder_), StepProblem(err)));
}

// The hidden files that hold the files a write moved aside: what is left of
// the earlier set while they are there.
QStringList FolderRecovery::movedAside() const {
  static const QRegularExpression oldName(QStringLiteral("^\\..+\\.quilbo-old$"));
  QStringList out;
  for (const QString& name : dir_.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
    if (oldName.match(name).hasMatch()) out << name;
  return out;
}

QString FolderRecovery::advice() const {
  // The journal is what lets the files moved aside come back: advice to
  // delete it says first which hidden files hold the earlier set.
  const QStringList aside = movedAside();
  QString keep;
  if (!aside.isEmpty()) {
    QStringList names;
    for (const QString& n : aside) names << QStringLiteral("“%1”").arg(n);
    keep = QStringLiteral("原有的文件被移到了隐藏文件%1中，删除“%2”之后它们不会再被放回："
                          "需要原有的文件时，请先把它们改回原来的名字（去掉开头的“.”和结尾的“.quilbo-old”）。")
               .arg(names.join(QStringLiteral("、")), JournalName(recordName_));
  }
  return QStringLiteral("请先把该文件夹复制一份保存，再检查其中的文件；%1确认不需要复原时，删除其中的隐藏文件“%2”，"
                        "该文件夹就可以再使用。也可以选择其他文件夹。")
      .arg(keep, JournalName(recordName_));
}

// The books cannot tell whether the month export that wrote the pair in
// place finished: the database could not be read (databaseRead false), or
// it holds no such run (the folder was written with other books). The
// folder stays as it is for books that can.
void FolderRecovery::outcomeUnknown(bool databaseRead) const {
  if (!databaseRead)
    throw Failure(kOwnError, QStringLiteral("文件夹“%1”中的单月数据“%2”是一次单月数据表备份写下的，但数据库中无法读出那次备份是否完成，"
                                            "原有的文件仍保留在隐藏文件中。文件夹没有改动。\r\n"
                                            "请确认数据库文件可以使用（磁盘没有出错，有空间）后再试。")
                                 .arg(Native(folder_), recordName_));
  throw Failure(kOwnError, QStringLiteral("文件夹“%1”中的单月数据“%2”是一次没有整理完的单月数据表备份写下的，原有的文件仍保留在隐藏文件中。"
                                          "现在的数据库文件中没有那次备份的记录（文件夹是从另一台电脑复制来的，或数据库文件已经换过），"
                                          "无法确定那次备份是否完成，也就无法确定应该保留新的文件还是放回原有的文件。文件夹没有改动。\r\n"
                                          "请先在做那次备份的电脑上，用当时的数据库文件把这个月份的单月数据表重新备份到该文件夹"
                                          "（备份开始时会确定保留哪一对文件并整理该文件夹），再复制该文件夹使用。无法这样做时，%3")
                               .arg(Native(folder_), recordName_, advice()));
}

// Whether the month export that wrote the pair in place is stored as begun
// and not finished (its mark not committed): true when begun, false when
// finished. Refused while the books cannot tell: the database cannot be
// read (or none is open), or it never held that run.
bool FolderRecovery::pairRunUnfinished() const {
  std::optional<month_files::ExportRun> stored;
  try {
    db::Connection& c = db::DbConnection();
    if (c.isOpen()) stored = month_files::StoredExportRun(c, journal_.run);
  } catch (const Failure& e) {
    // A file another program holds (or one that fails) is said as such by
    // the operation, which may ask to try again; the folder is untouched.
    if (e.isDatabaseFileTrouble()) throw;
  }
  if (!stored || *stored == month_files::ExportRun::NotStored) outcomeUnknown(stored.has_value());
  return *stored == month_files::ExportRun::Unfinished;
}

void FolderRecovery::damaged() const {
  throw Failure(kOwnError, QStringLiteral("文件夹“%1”中有一次没有完成的写入，但它留下的记录“%2”已损坏或不是本系统写的，"
                                          "无法确定哪些文件是原有的。文件夹没有改动。\r\n%3")
                               .arg(Native(folder_), JournalName(recordName_), advice()));
}

void FolderRecovery::refuse(const QString& name, const QString& hidden) const {
  if (!hidden.isEmpty())
    throw Failure(kOwnError, QStringLiteral("文件夹“%1”中有一次没有完成的写入，但原有的文件“%2”应在的隐藏文件“%3”"
                                            "不是这次写入移开的文件：%4无法确定哪些文件是原有的。文件夹没有改动。\r\n%5")
                                 .arg(Native(folder_), name, QFileInfo(hidden).fileName(), NotAFile(hidden), advice()));
  throw Failure(kOwnError, QStringLiteral("文件夹“%1”中有一次没有完成的写入，但文件“%2”与这次写入的记录不符，"
                                          "无法确定哪些文件是原有的。文件夹没有改动。\r\n%3")
                               .arg(Native(folder_), name, advice()));
}

bool FolderRecovery::readJournal() {
  if (!Exists(journalPath_)) {
    QFile::remove(PartName(journalPath_));
    return false;
  }
  const std::optional<QByteArray> journalBytes = SmallFile(journalPath_);
  std::optional<Journal> journal = journalBytes ? ParseJournal(*journalBytes, recordName_) : std::nullopt;
  if (!journal) damaged();
  journal_ = std::move(*journal);
  return true;
}

void FolderRecovery::findNewRecord() {
  if (journal_.version < 2) {
    committed_ = !journal_.run.isEmpty() && QFileInfo(recordPath_).isFile() && RunOf(recordPath_) == journal_.run;
    return;
  }
  // The new record, found by the checksum the journal names: in place (the
  // write was committed) or still under its part name.
  for (const QString& path : {recordPath_, PartName(recordPath_)}) {
    const std::optional<QByteArray> bytes = SmallFile(path);
    if (!bytes || Sha256(*bytes) != journal_.files.back().sha256) continue;
    try {
      next_ = ParseSetRecord(QFileInfo(path).fileName(), *bytes);
    } catch (const RecordFileError&) {
      refuse(recordName_);
    }
    committed_ = path == recordPath_;
    break;
  }
  // It is this write's record: the journal's run, never the previous one,
  // and the journal's files in its order with its checksums.
  if (next_) {
    if (next_->run != journal_.run || next_->files.size() + 1 != journal_.files.size()) refuse(recordName_);
    for (size_t i = 0; i < next_->files.size(); ++i)
      if (next_->files[i].name != journal_.files[i].name || next_->files[i].sha256 != journal_.files[i].sha256)
        refuse(journal_.files[i].name);
  }
}

// The earlier record (moved aside, or still in place) lists the files of
// the set the write replaced with their checksums. A journal whose "old"
// file of a listed name is not the file listed is not this write's, and
// nothing of it is obeyed. (A file the record does not list may have stood
// there all the same, left by a larger set before it; a listed one may be
// missing from a folder someone tidied by hand.) A journal of the current
// version vouches for its own bytes: its "none" is what the write found,
// and a listed file under that name's hidden name was left there before
// (and stays). One without its own checksum saying "none" where the listed
// file stands under the hidden name may be an "old" changed into "none":
// it is refused. Once the new set counts, the earlier record is the first
// file removed; what is left aside then is removed only as the journal's
// checksums name it.
void FolderRecovery::checkAgainstEarlierRecord() {
  const Journal::File& r = journal_.files.back();
  if (journal_.version < 3 || r.hadOld != true) return;
  // A record never replaces itself: the run marks differ.
  if (r.oldSha256 == r.sha256) refuse(recordName_);
  std::optional<QByteArray> bytes;
  for (const QString& path : {dir_.filePath(OldName(recordName_)), recordPath_}) {
    bytes = SmallFile(path);
    if (bytes && Sha256(*bytes) == r.oldSha256) break;
    bytes.reset();
  }
  if (!bytes) return;
  std::optional<SetRecord> earlier;
  try {
    earlier = ParseSetRecord(recordName_, *bytes);
  } catch (const RecordFileError&) {
    // Not a record the write replaced but a damaged file: it tells nothing.
    return;
  }
  for (size_t i = 0; i + 1 < journal_.files.size(); ++i) {
    const Journal::File& f = journal_.files[i];
    const SetRecord::File* listed = earlier->find(f.name);
    if (!listed) continue;
    if (*f.hadOld) {
      if (listed->sha256 != f.oldSha256) refuse(f.name);
    } else if (journal_.version < 4) {
      const QByteArray aside = Sha256Of(dir_.filePath(OldName(f.name)));
      if (!aside.isEmpty() && aside == listed->sha256) refuse(f.name);
    }
  }
}

void FolderRecovery::plan(bool takeBack) {
  // A month pair in place counts once its export's mark is committed: while
  // the files it replaced are aside, the run's outcome stored in the books
  // tells whether it counts; books that cannot tell change nothing.
  if (committed_ && !takeBack && next_ && next_->kind == SetKind::Month) {
    bool aside = false;
    for (const Journal::File& f : journal_.files) aside |= Exists(dir_.filePath(OldName(f.name)));
    takeBack = aside && pairRunUnfinished();
  }
  if (committed_ && takeBack) {
    if (!next_ || Exists(PartName(recordPath_))) refuse(recordName_);
    committed_ = false;
    uncommit_ = true;
    actions_.push_back({recordPath_, PartName(recordPath_)});
  }
  if (committed_) planCommitted();
  else planUndo();
  for (const Journal::File& f : journal_.files)
    if (const QString part = PartName(dir_.filePath(f.name)); Exists(part)) actions_.push_back({part, {}});
  // The record's part last of all.
  if (uncommit_) actions_.push_back({PartName(recordPath_), {}});
}

void FolderRecovery::planCommitted() {
  // The new set counts: what is left is the files this write moved aside,
  // each removed only as an ordinary file holding the bytes the journal
  // names (a pipe or a device there would never be read to its end).
  // Under the hidden name of a name that held nothing stands nothing of
  // this write's: it is left alone.
  for (const Journal::File& f : journal_.files) {
    const QString old = dir_.filePath(OldName(f.name));
    if (!Exists(old) || f.hadOld == false) continue;
    if (!QFileInfo(old).isFile()) refuse(f.name, old);
    if (!f.oldSha256.isEmpty() && Sha256Of(old) != f.oldSha256) refuse(f.name);
    actions_.push_back({old, {}});
  }
}

void FolderRecovery::planUndo() {
  // The record the write replaces is the folder's record (moved aside or
  // not): its run mark must be the one the journal names. It is moved
  // aside first and comes back last: while it is in place, no other file
  // is aside.
  const QString oldRecordPath = dir_.filePath(OldName(recordName_));
  // (Only a record that was there can have been moved: under the hidden
  // name of one that was not stands nothing of this write's.)
  const bool movedAside = Exists(oldRecordPath) && journal_.files.back().hadOld != false;
  // A record being taken back goes to its part name first.
  const bool recordThere = !uncommit_ && Exists(recordPath_);
  const QString previousPath = movedAside ? oldRecordPath : recordPath_;
  const bool previousThere = movedAside || recordThere;
  if (previousThere && (!QFileInfo(previousPath).isFile() || (movedAside && recordThere))) refuse(recordName_);
  // The old record in place: nothing of this write's is aside, and what
  // stands under a moved-aside name is not ours.
  recordInPlace_ = previousThere && !movedAside;
  if (journal_.previous) {
    const Journal::File& r = journal_.files.back();
    if (previousThere ? RunOf(previousPath) != *journal_.previous : !journal_.previous->isEmpty()) refuse(recordName_);
    if (*r.hadOld != previousThere || (!r.oldSha256.isEmpty() && Sha256Of(previousPath) != r.oldSha256))
      refuse(recordName_);
  }
  if (journal_.version == 2 && previousThere) takeOldChecksumsFrom(previousPath);
  if (journal_.version == 1) learnFromVersion1Records(previousPath, previousThere);
  planUndoOfFiles();
  // The new record is removed last of all the parts: a part left without
  // it is not this write's.
  if (journal_.version >= 2 && !next_)
    for (const Journal::File& f : journal_.files)
      if (Exists(PartName(dir_.filePath(f.name)))) refuse(f.name);
}

// Version 2 holds no old checksums: the replaced record tells them.
void FolderRecovery::takeOldChecksumsFrom(const QString& previousPath) {
  const std::optional<QByteArray> bytes = SmallFile(previousPath);
  std::optional<SetRecord> previous;
  try {
    if (bytes) previous = ParseSetRecord(QFileInfo(previousPath).fileName(), *bytes);
  } catch (const RecordFileError&) {
    // An unreadable record is refused below, as a missing one is.
  }
  if (!previous) refuse(recordName_);
  for (Journal::File& f : journal_.files)
    if (const SetRecord::File* p = previous->find(f.name); p && *f.hadOld) f.oldSha256 = p->sha256;
}

// Version 1: which names held a file is told by the replaced record, the
// new files' checksums by the new record not yet in place. What neither
// tells stays unknown.
void FolderRecovery::learnFromVersion1Records(const QString& previousPath, bool previousThere) {
  std::optional<SetRecord> previous;
  try {
    if (previousThere) previous = ReadSetRecord(folder_, QFileInfo(previousPath).fileName());
    if (QFileInfo(PartName(recordPath_)).isFile())
      next_ = ReadSetRecord(folder_, QFileInfo(PartName(recordPath_)).fileName());
  } catch (const RecordFileError&) {
    refuse(recordName_);
  }
  if (next_ && next_->run != journal_.run) next_.reset();
  for (Journal::File& f : journal_.files) {
    if (f.name == recordName_) {
      f.hadOld = previousThere;
    } else if (const SetRecord::File* p = previous ? previous->find(f.name) : nullptr) {
      f.hadOld = true;
      f.oldSha256 = p->sha256;
    }
    if (const SetRecord::File* n = next_ ? next_->find(f.name) : nullptr) f.sha256 = n->sha256;
  }
}

void FolderRecovery::planUndoOfFiles() {
  for (const Journal::File& f : journal_.files) {
    const QString target = dir_.filePath(f.name);
    const QString old = dir_.filePath(OldName(f.name));
    // The record being taken back is at its part name by then.
    const bool targetThere = Exists(target) && !(uncommit_ && f.name == recordName_);
    auto holds = [&target](const QByteArray& sum) {
      return !sum.isEmpty() && QFileInfo(target).isFile() && Sha256Of(target) == sum;
    };
    // A name that held nothing, or still holds the file it held before,
    // was never moved: whatever stands under its moved-aside name (not a
    // file this write moved) is left alone.
    const bool aside = Exists(old) && f.hadOld != false;
    const bool neverMoved = f.hadOld == true && targetThere && holds(f.oldSha256);
    const bool oursAside = !recordInPlace_ && QFileInfo(old).isFile() &&
                           (f.oldSha256.isEmpty() || Sha256Of(old) == f.oldSha256);
    if (aside && neverMoved && !oursAside) continue;
    if (aside && recordInPlace_) refuse(f.name);
    if (aside) {
      // Moved aside: it comes back as it was, over the new file, never
      // over anything else.
      if (!QFileInfo(old).isFile()) refuse(f.name, old);
      if ((targetThere && !holds(f.sha256)) ||
          (!f.oldSha256.isEmpty() && Sha256Of(old) != f.oldSha256))
        refuse(f.name);
      actions_.push_back({old, target});
    } else if (targetThere && !Exists(PartName(target)) && f.hadOld != true) {
      // Its part took the name: new only where there was no file before,
      // and only with the bytes this write's record names.
      if (f.hadOld != false || !holds(f.sha256) || !next_) refuse(f.name);
      actions_.push_back({target, {}});
    } else if (f.hadOld == true && !targetThere) {
      // A file that was there is neither in place nor aside.
      refuse(f.name);
    }
  }
}

void FolderRecovery::carryOut() {
  int steps = 0;
  auto step = [&steps] {
    ++steps;
    errno = 0;
    return !RecoveryHook() || RecoveryHook()(steps);
  };
  for (const Action& a : actions_) {
    const bool done = step() && (a.to.isEmpty() ? Remove(a.from) : Rename(a.from, a.to));
    if (!done) fail(a.to.isEmpty() ? a.from : a.to, errno);
  }
  // The journal goes only once every change is on the disk: until then a
  // power cut may bring back what the journal alone tells apart.
  if (const int err = SyncFolderOf(folder_)) unsynced(err);
  if (!step() || !Remove(journalPath_)) fail(journalPath_, errno);
  if (const int err = SyncFolderOf(folder_)) unsynced(err);
}

}  // namespace

namespace {

void RecoverWrite(const QString& folder, const QString& recordName, bool takeBack) {
  FolderRecovery recovery(folder, recordName);
  if (!recovery.readJournal()) return;
  recovery.findNewRecord();
  recovery.checkAgainstEarlierRecord();
  recovery.plan(takeBack);
  recovery.carryOut();
}

}  // namespace

void RecoverInterruptedWrite(const QString& folder, const QString& recordName) { RecoverWrite(folder, recordName, false); }

// ------------------------------------------------------------------ reader

std::optional<SetRecord> ReadSetRecord(const QString& folder, const QString& recordName) {
  const QString path = FileInFolder(folder, recordName);
  const QFileInfo info(path);
  if (!info.exists()) return std::nullopt;
  const QString name = info.fileName();
  // Only an ordinary file is opened: a pipe would never answer.
  if (info.isDir())
    throw RecordFileError(name, 0, QStringLiteral("这是一个文件夹（或指向文件夹的链接），不是文件记录。"
                                                  "请把它移走或改名后再试，或选择其他文件夹。"));
  if (!info.isFile())
    throw RecordFileError(name, 0, QStringLiteral("这不是普通的文件（是设备、管道或类似的特殊文件），不是文件记录。"
                                                  "请把它移走或改名后再试，或选择其他文件夹。"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw RecordFileError(name, 0, QStringLiteral("无法读取文件记录：%1。").arg(SystemErrorText(errno)));
  // A record is small; anything large is not one.
  return ParseSetRecord(name, file.read(1024 * 1024));
}

namespace {

SetRecord ParseSetRecord(const QString& name, const QByteArray& bytes) {
  const QList<QByteArray> lines = bytes.split('\n');
  SetRecord r;
  r.recordFile = name;
  bool ended = false;
  qint64 endCount = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const qint64 lineNo = i + 1;
    QByteArray raw = lines[i];
    if (i == lines.size() - 1 && raw.isEmpty()) break;
    if (!raw.endsWith('\r')) throw RecordFileError(name, lineNo, QStringLiteral("文件记录不完整。"));
    raw.chop(1);
    if (i == 0) {
      if (raw != kRecordHeading) throw RecordFileError(name, lineNo, QStringLiteral("不是本系统的文件记录。"));
      continue;
    }
    if (ended) throw RecordFileError(name, lineNo, QStringLiteral("文件记录的结尾之后还有内容。"));
    const QStringList f = QString::fromUtf8(raw).split(u'\t');
    const QString& key = f[0];
    auto need = [&](int n) {
      if (f.size() != n) throw RecordFileError(name, lineNo, QStringLiteral("文件记录的格式不正确。"));
    };
    if (key == u"kind") {
      need(2);
      const auto k = KindOfKey(f[1]);
      if (!k) throw RecordFileError(name, lineNo, QStringLiteral("文件记录的种类“%1”无效。").arg(f[1]));
      r.kind = *k;
    } else if (key == u"set") {
      need(3);
      r.cid = f[1];
      r.setName = f[2];
    } else if (key == u"period") {
      need(3);
      r.periodStart = f[1];
      r.periodEnd = f[2];
    } else if (key == u"time") {
      need(2);
      r.time = f[1];
    } else if (key == u"run") {
      need(2);
      r.run = f[1];
    } else if (key == u"file") {
      need(4);
      bool ok = false;
      const qint64 n = f[2].toLongLong(&ok);
      if (!ok || n < 0 || !PlainName(f[1])) throw RecordFileError(name, lineNo, QStringLiteral("文件记录的格式不正确。"));
      r.files.push_back({f[1], n, f[3].toLatin1()});
    } else if (key == u"end") {
      need(2);
      endCount = f[1].toLongLong();
      ended = true;
    } else {
      throw RecordFileError(name, lineNo, QStringLiteral("文件记录的格式不正确。"));
    }
  }
  if (!ended || endCount != qint64(r.files.size()))
    throw RecordFileError(name, 0, QStringLiteral("文件记录不完整。"));
  return r;
}

}  // namespace

void CheckFilesAgainstRecord(const QString& folder, const SetRecord& record, SetKind kind,
                             const QStringList& expectedNames) {
  const QString& recordName = record.recordFile;
  if (record.kind != kind)
    throw RecordFileError(recordName, 0,
                          QStringLiteral("该文件夹中的文件是%1，不是%2。").arg(KindName(record.kind), KindName(kind)));
  if (!expectedNames.isEmpty()) {
    for (qsizetype i = 0; i < expectedNames.size(); ++i) {
      if (i >= qsizetype(record.files.size()) || record.files[i].name.compare(expectedNames[i], Qt::CaseInsensitive) != 0)
        throw RecordFileError(expectedNames[i], 0, QStringLiteral("文件记录中没有这个文件，文件夹中的文件不是一次写入的完整的一组。"));
    }
    if (record.files.size() != size_t(expectedNames.size()))
      throw RecordFileError(record.files[expectedNames.size()].name, 0,
                            QStringLiteral("文件记录中的文件多于应有的 %1 个。").arg(expectedNames.size()));
  }
  for (const SetRecord::File& f : record.files) {
    const QString path = FileInFolder(folder, f.name);
    if (!QFileInfo(path).isFile())
      throw RecordFileError(f.name, 0, Exists(path) ? NotAFile(path) : QStringLiteral("文件不存在。"));
    if (Sha256Of(path) != f.sha256)
      throw RecordFileError(QFileInfo(path).fileName(), 0,
                            QStringLiteral("文件的内容与文件记录不符（文件被改动、截短，或来自另一次写入），"
                                           "文件夹中的文件不是一次写入的完整的一组。"));
  }
}

// ------------------------------------------------------------------ names

QString PartName(const QString& finalPath) {
  QFileInfo fi(finalPath);
  return fi.dir().filePath(QStringLiteral(".") + fi.fileName() + QStringLiteral(".quilbo-part"));
}

}  // namespace quilbo::maintenance
