#include "maintenance/backup_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "ledger/month_closing.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/record_file.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/db/result.h"
#include "platform/text/gbk.h"
#include "platform/text/money.h"

namespace quilbo::maintenance {

namespace {

const QString kProcedure = QStringLiteral("DataBackUp");
const QString kRecordProcedure = QStringLiteral("write_data_to_text");

// Writes one table's rows to an open file, streaming row by row; returns
// the number of record lines written.
qint64 WriteTable(const QString& cid, db::Connection& c, const CatalogueRow& row, const schema::Table& t, QFile& file,
                  text::GbkEncoder& encoder) {
  const bool perSet = row.seqNo > 1;
  QVariantList params;
  if (perSet) params << cid;
  db::Reader r = c.stream(SelectStatement(t, row.fieldCount, perSet), params);
  // write_data_to_text: each row's first n fields as one line.
  qint64 written = 0;
  if (const QString refusal = WriteRecordLines(r, t, row.fieldCount, file, encoder, QStringLiteral("备份文件"), &written);
      !refusal.isEmpty())
    throw Failure(kOwnError, refusal, kRecordProcedure);
  return written;
}

}  // namespace

QString SelectStatement(const schema::Table& t, int fieldCount, bool currentSetOnly) {
  QStringList cols;
  for (int i = 0; i < fieldCount; ++i) cols << QStringLiteral("\"%1\"").arg(t.columns[i].name);
  QString sql = QStringLiteral("SELECT %1 FROM \"%2\"").arg(cols.join(u", "), t.name);
  if (currentSetOnly) sql += QStringLiteral(" WHERE CID = ?");
  return sql;
}

QString SafeFolderName(const QString& setName) {
  QString s;
  s.reserve(setName.size());
  for (QChar ch : setName) {
    if (ch == u'/' || ch == u'\\' || ch.unicode() < 0x20 || ch.unicode() == 0x7f) s += u'_';
    else s += ch;
  }
  bool onlyDots = true;
  for (QChar ch : s)
    if (ch != u'.') onlyDots = false;
  if (s.trimmed().isEmpty()) return QStringLiteral("_");
  if (onlyDots) return QString(s.size(), u'_');
  return s;
}

QString AutomaticBackupFolder(const QString& appFolder, BackupFolder kind, const QString& setName) {
  const QString base = QDir(appFolder).filePath(kind == BackupFolder::Temp ? QStringLiteral("Temp") : QStringLiteral("Data"));
  return QDir(base).filePath(SafeFolderName(setName)) + QLatin1Char('/');
}

QString FieldText(const QVariant& value, schema::Kind kind) {
  if (value.isNull()) return QString();
  switch (kind) {
    case schema::Kind::Amount:
    case schema::Kind::Rate:
      return Money::fromRaw(value.toLongLong()).toPlainString();
    case schema::Kind::Integer:
      return QString::number(value.toLongLong());
    default:
      return value.toString();
  }
}

QString RecordLine(const QStringList& fields) {
  QString line;
  for (int i = 0; i < fields.size(); ++i) {
    if (i) line += u',';
    line += u'"';
    // The format has no escape for a double quote: a stored one is written
    // as the full-width quote, so the line stays readable and every value
    // without a quote keeps its bytes.
    if (fields[i].contains(u'"')) line += QString(fields[i]).replace(u'"', kFullWidthQuote);
    else line += fields[i];
    line += u'"';
  }
  line += QStringLiteral("\r\n");
  return line;
}

QString FieldProblem(const QString& field) {
  QString unmappable;
  (void)text::ToGbk(field, &unmappable);
  if (!unmappable.isEmpty()) return QStringLiteral("含有 GBK 无法表示的字符“%1”").arg(unmappable);
  return {};
}

RecordLineWriter::RecordLineWriter(const schema::Table& t, QFile& file, text::GbkEncoder& encoder, QString fileNoun,
                                   qint64 linesBefore)
    : t_(t), file_(file), encoder_(encoder), fileNoun_(std::move(fileNoun)), lines_(linesBefore) {}

QString RecordLineWriter::write(const QStringList& fields) {
  const qint64 line = lines_ + 1;
  const QByteArray bytes = encoder_.encode(RecordLine(fields), &unmappable_);
  if (!unmappable_.isEmpty()) {
    // The line is encoded once; only a refused one is searched for the
    // field that holds the character.
    for (int i = 0; i < fields.size(); ++i)
      if (const QString problem = FieldProblem(fields[i]); !problem.isEmpty())
        return QStringLiteral("表“%1”第 %2 行的“%3”列的值“%4”%5，无法写入%6。")
            .arg(t_.name)
            .arg(line)
            .arg(t_.columns[i].name, fields[i], problem, fileNoun_);
    return QStringLiteral("表“%1”第 %2 行含有 GBK 无法表示的字符“%3”，无法写入%4。")
        .arg(t_.name)
        .arg(line)
        .arg(unmappable_, fileNoun_);
  }
  // A field longer than the reader takes would make the whole file
  // unreadable: refused here. Only a line that long can hold one.
  if (bytes.size() > kMaxFieldBytes) {
    for (int i = 0; i < fields.size(); ++i) {
      const qsizetype size = encoder_.encode(RecordLine({fields[i]}), &unmappable_).size() - 4;  // less quotes, CR LF
      if (size > kMaxFieldBytes)
        return QStringLiteral("表“%1”第 %2 行的“%3”列的值长 %4 字节，超过了每个字段 %5 字节的上限，无法写入%6。")
            .arg(t_.name)
            .arg(line)
            .arg(t_.columns[i].name)
            .arg(size)
            .arg(kMaxFieldBytes)
            .arg(fileNoun_);
    }
  }
  if (file_.write(bytes) != bytes.size()) return WriteProblem(file_.fileName(), file_);
  ++lines_;
  return {};
}

QString WriteRecordLines(db::Reader& r, const schema::Table& t, int fieldCount, QFile& file,
                         text::GbkEncoder& encoder, const QString& fileNoun, qint64* written,
                         const std::function<void(const db::Reader&)>& rowWritten) {
  // The lines counted before (a file written in several reads) go on.
  RecordLineWriter writer(t, file, encoder, fileNoun, written ? *written : 0);
  QStringList fields;
  while (r.next()) {
    fields.clear();
    for (int i = 0; i < fieldCount; ++i) fields << FieldText(r.value(i), t.columns[i].kind);
    if (const QString refusal = writer.write(fields); !refusal.isEmpty()) return refusal;
    if (written) *written = writer.lines();
    if (rowWritten) rowWritten(r);
  }
  return {};
}

namespace {
std::function<void(const QString&)>& TableHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}
}  // namespace

void SetTableWrittenHook(std::function<void(const QString& textName)> hook) { TableHook() = std::move(hook); }

void TableWritten(const QString& textName) {
  if (TableHook()) TableHook()(textName);
}

QString WriteCatalogueFiles(db::Connection& c, db::ReadSnapshot& snapshot, const QString& folder, SetRecord header,
                         BackupRows rows, const TableFileWriter& writeTable) {
  FileSetWriter writer(folder, FolderRecordName(), std::move(header));
  TableWritten({});
  for (const CatalogueRow& row : ReadCatalogue(c)) {
    if (rows == BackupRows::CurrentYear && row.seqNo >= 12) break;
    const schema::Table& t = CheckCatalogueRow(row);
    QFile& file = writer.open(row.textName + QStringLiteral(".txt"));
    writer.close(writeTable(row, t, file));
    TableWritten(row.textName);
  }
  // All is read: the other programs may go on while the files take their
  // names.
  snapshot.end();
  writer.commit();
  return writer.unconfirmed();
}

SetRecord CurrentSetHeader(const QString& cid, SetKind kind, const QString& setName) {
  SetRecord r;
  r.kind = kind;
  r.cid = cid;
  r.setName = setName;
  db::Reader c = db::DbConnection().read(QStringLiteral("SELECT COMPANY, KISYU, KIMATU FROM T_COMP_MAIN WHERE CID = ?"),
                                         {r.cid});
  if (c.next()) {
    if (r.setName.isEmpty()) r.setName = c.text(0).trimmed();
    r.periodStart = c.text(1).trimmed();
    r.periodEnd = c.text(2).trimmed();
  }
  r.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
  return r;
}

QString CurrentYearFolder(const QString& appFolder, const QString& cid) {
  // The set id is the one name no other set can share (set names may map
  // to the same folder name); it is checked to be one before it is used.
  const QString id = ledger::IsSetId(cid) ? cid : SafeFolderName(cid);
  return QDir(QDir(appFolder).filePath(QStringLiteral("Temp"))).filePath(QStringLiteral("set_") + id) + QLatin1Char('/');
}

bool RemoveCurrentYearCopy(const QString& appFolder, const QString& cid) {
  // Without the program folder the path would be taken from wherever the
  // program runs.
  if (appFolder.isEmpty()) return false;
  QDir copy(CurrentYearFolder(appFolder, cid));
  return !copy.exists() || copy.removeRecursively();
}

Result DataBackUp(const QString& cid, const BackupRequest& request) {
  try {
    // 1. The folder.
    QString folder;
    const QString app = request.appFolder.isEmpty() ? Run().AppFolder : request.appFolder;
    const QString& name = request.setName;
    if (request.folder == BackupFolder::Chosen) folder = request.chosenFolder;
    else if (request.folder == BackupFolder::Temp)
      folder = CurrentYearFolder(app, cid);
    else folder = AutomaticBackupFolder(app, request.folder, name);
    if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isDir())
      throw Failure(kOwnError, QStringLiteral("无法建立文件夹“%1”。").arg(QDir::toNativeSeparators(folder)));

    // 2. The caller's hourglass and message.
    if (request.working) request.working();

    // 3. and 4. The catalogue walk: every file complete before any takes
    // its name (see file_set.h).
    db::Connection& c = db::DbConnection();
    text::GbkEncoder encoder;
    if (!encoder.isValid()) throw Failure(kOwnError, QStringLiteral("系统不支持 GBK 编码。"));
    // Every table of the set, its header and the catalogue are read from one
    // state of the books: another program's commit waits until the last
    // table is read, so no set mixes two states (which a restore would load
    // without a word, its checksums being those written).
    db::ReadSnapshot snapshot(c);
    const QString unconfirmed =
        WriteCatalogueFiles(c, snapshot, folder, CurrentSetHeader(cid, SetKind::Backup, name), request.rows,
                            [&](const CatalogueRow& row, const schema::Table& t, QFile& file) {
                              return WriteTable(cid, c, row, t, file, encoder);
                            });
    return Written(unconfirmed, kProcedure);
  } catch (const Failure& e) {
    // Another program holds the file: nothing was written; the screen asks
    // to try again (Result::error).
    return Result::error(e, kProcedure);
  }
}

}  // namespace quilbo::maintenance
