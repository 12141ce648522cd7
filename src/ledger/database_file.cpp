/*
 * Builds a new database file inside a single transaction: it creates every registry table, loads
 * each .tsv content file into the table named after it, and stores every report JSON in
 * R_REPORTDEF. LoadContentFile turns each text field into the value its column kind stores. The
 * build works on a temporary file, and that file takes the output's name only after it has been
 * committed, vacuumed and closed.
 */
#include "ledger/database_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTextStream>

#include "ledger/schema.h"
#include "platform/text/money.h"

namespace quilbo::dbfile {


void CreateSchema(db::Connection& c) {
  for (const auto& t : schema::Tables())
    for (const QString& sql : schema::CreateStatements(t)) c.exec(sql);
}

int LoadContentFile(db::Connection& c, const QString& tableName, const QString& tsvPath) {
  const schema::Table& t = schema::Require(tableName);
  QFile f(tsvPath);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    throw Failure(kOwnError, QStringLiteral("cannot read ") + tsvPath);
  QTextStream in(&f);
  in.setEncoding(QStringConverter::Utf8);
  QStringList header = in.readLine().split(QLatin1Char('\t'));
  std::vector<int> index;
  QStringList quoted;
  for (const QString& h : header) {
    // A header name is trimmed before lookup; a name the table lacks stops the whole load.
    int i = t.indexOf(h.trimmed());
    if (i < 0) throw Failure(kOwnError, QStringLiteral("%1: no column %2 in %3").arg(tsvPath, h, t.name));
    index.push_back(i);
    quoted << QStringLiteral("\"%1\"").arg(t.columns[i].name);
  }
  QStringList marks;
  // One positional placeholder per header column, so parameters follow the header's order.
  for (int k = 0; k < header.size(); ++k) marks << QStringLiteral("?");
  const QString sql =
      QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(t.name, quoted.join(u", "), marks.join(u", "));
  int rows = 0, line = 1;
  while (!in.atEnd()) {
    QString text = in.readLine();
    ++line;
    // Empty lines and lines starting with '#' are skipped but still counted, which keeps the line
    // numbers in messages right.
    if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) continue;
    QStringList fields = text.split(QLatin1Char('\t'));
    if (fields.size() != header.size())
      throw Failure(kOwnError, QStringLiteral("%1:%2: %3 fields, expected %4")
                                   .arg(tsvPath)
                                   .arg(line)
                                   .arg(fields.size())
                                   .arg(header.size()));
    QVariantList params;
    for (int k = 0; k < fields.size(); ++k) {
      const schema::Column& col = t.columns[index[k]];
      const QString& v = fields[k];
      switch (col.kind) {
        case schema::Kind::Amount:
        case schema::Kind::Rate: {
          // An empty amount or rate becomes a default Money; any other text that Money::parse
          // rejects stops the load and names the line.
          auto m = v.isEmpty() ? Money() : Money::parse(v);
          if (!m) throw Failure(kOwnError, QStringLiteral("%1:%2: bad amount %3").arg(tsvPath).arg(line).arg(v));
          params << QVariant::fromValue<qlonglong>(m->raw());
          break;
        }
        case schema::Kind::Integer: {
          bool ok = true;
          // An empty integer field is 0; text such as "12a" fails and stops the load.
          qlonglong n = v.isEmpty() ? 0 : v.toLongLong(&ok);
          if (!ok) throw Failure(kOwnError, QStringLiteral("%1:%2: bad integer %3").arg(tsvPath).arg(line).arg(v));
          params << QVariant::fromValue<qlonglong>(n);
          break;
        }
        default:
          // Every other kind is stored as text, with a null text going in as the empty string
          // instead of NULL.
          params << QVariant(v.isNull() ? QStringLiteral("") : v);
      }
    }
    c.exec(sql, params);
    ++rows;
  }
  return rows;
}

namespace {
// Report definitions: data/reports/<report name>.json, stored whole in
// R_REPORTDEF. Only the JSON is checked here; the report layer checks the
// tables and columns a definition names when it reads it.
void LoadReportDefinitions(db::Connection& c, const QString& folder) {
  QDir dir(folder);
  // A missing reports folder yields no files and so no definitions, without any error.
  const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    QFile f(dir.filePath(file));
    if (!f.open(QIODevice::ReadOnly)) throw Failure(kOwnError, QStringLiteral("cannot read ") + f.fileName());
    const QByteArray bytes = f.readAll();
    QJsonParseError error;
    if (!QJsonDocument::fromJson(bytes, &error).isObject())
      throw Failure(kOwnError, QStringLiteral("%1: not a JSON object (%2)").arg(f.fileName(), error.errorString()));
    // The name is the file name minus its last suffix: "a.b.json" is stored as "a.b".
    StoreReportDefinition(c, QFileInfo(file).completeBaseName(), bytes);
  }
}
}  // namespace

void StoreReportDefinition(db::Connection& c, const QString& name, const QByteArray& json) {
  // On a name conflict the stored RDEF is replaced, so storing the same name twice keeps the later
  // text.
  c.exec(QStringLiteral("INSERT INTO \"R_REPORTDEF\" (\"RNAME\", \"RDEF\") VALUES (?, ?) "
                        "ON CONFLICT(\"RNAME\") DO UPDATE SET \"RDEF\" = excluded.\"RDEF\""),
         {name, QString::fromUtf8(json)});
}

void BuildDatabaseFile(const QString& outputPath, const QString& dataFolder) {
  // Without its data folder the file would ship without a chart of accounts.
  if (!QFileInfo(dataFolder).isDir()) throw Failure(kOwnError, QStringLiteral("no data folder ") + dataFolder);
  QFileInfo out(outputPath);
  QDir().mkpath(out.absolutePath());
  const QString temp = out.absoluteFilePath() + QStringLiteral(".building");
  // A temporary file left over from an earlier build is removed first, so every build starts from
  // an empty file.
  QFile::remove(temp);
  {
    db::Connection c;
    // The one place that makes a new file.
    c.openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;NoCreat=0;").arg(db::DriverDatabaseValue(temp)));
    // Schema, content and definitions share one transaction, and the output path is not touched
    // until the block completes.
    c.begin();
    CreateSchema(c);
    QDir data(dataFolder);
    // Content files are named after their table; a table without a file
    // ships empty.
    const QStringList files = data.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
      QString table = QFileInfo(file).completeBaseName();
      LoadContentFile(c, table, data.filePath(file));
    }
    LoadReportDefinitions(c, data.filePath(QStringLiteral("reports")));
    c.commit();
    // VACUUM runs after the commit because SQLite does not allow VACUUM inside a transaction.
    c.exec(QStringLiteral("VACUUM"));
    c.close();
  }
  // QFile::rename does not overwrite an existing file, so the old output is removed first.
  QFile::remove(out.absoluteFilePath());
  if (!QFile::rename(temp, out.absoluteFilePath()))
    throw Failure(kOwnError, QStringLiteral("cannot write ") + out.absoluteFilePath());
}

}  // namespace quilbo::dbfile
