#pragma once
// A database with two sets full of rows in every catalogued table, backups
// of it, and snapshots to compare the tables with.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include "fixtures/test_database.h"
#include "ledger/schema.h"
#include "maintenance/backup_writer.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"

namespace quilbo::testing {

// The catalogued tables and the monthly totals.
inline QStringList RestoreTables() {
  QStringList names;
  db::Reader r = db::DbConnection().read("SELECT KEISIKI FROM T_BACKUP ORDER BY SEQNO");
  while (r.next()) names << r.text(0).trimmed();
  names << "T_TUKIKAN" << "T_TUKIHOJO";
  return names;
}

// Rows of a set as a user's set holds them: Chinese text with commas and
// inner blanks, empty texts, negative and four-decimal amounts.
inline void FillSet(const QString& cid, const QString& tag) {
  db::Connection& c = db::DbConnection();
  for (const QString& name : RestoreTables()) {
    if (name == u"T_COMP_MAIN" || (name == u"T_KANJO" && cid != Run().CurrentCID)) continue;
    const schema::Table& t = schema::Require(name);
    const int rows = name == u"BT_COMP_MAIN" || name == u"BT_KESANSYO" ? 1 : 2;
    // The archive holds the year before the current one, as a year-end leaves it.
    const int year = name.startsWith(u"BT_") ? 1999 : 2000;
    for (int i = 1; i <= rows; ++i) {
      QVariantList v;
      QStringList marks;
      for (const schema::Column& col : t.columns) {
        marks << "?";
        const bool key = t.key.contains(col.name, Qt::CaseInsensitive);
        if (col.name == u"CID") v << cid;
        else if (col.kind == schema::Kind::Date) v << QStringLiteral("%1/0%2/15").arg(year).arg(i);
        else if (col.kind == schema::Kind::Month) v << QStringLiteral("%1/0%2").arg(year).arg(i);
        else if (col.kind == schema::Kind::Amount) v << qlonglong(-12345678) * i;
        else if (col.kind == schema::Kind::Rate) v << qlonglong(825);
        else if (col.kind == schema::Kind::Integer) v << qlonglong(i);
        else if (col.kind == schema::Kind::Flag) v << "1";
        else if (key) v << QStringLiteral("%1%2").arg(tag).arg(i);
        else v << (i == 1 ? QStringLiteral("现金, 银行 存款") + tag : QString(""));
      }
      c.exec(QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(name, marks.join(",")), v);
    }
  }
}

// Every row of the set (T_KANJO whole), table by table, as text.
inline QMap<QString, QStringList> SetRows(const QString& cid, const QStringList& skipColumns = {}) {
  QMap<QString, QStringList> out;
  db::Connection& c = db::DbConnection();
  for (const QString& name : RestoreTables()) {
    const schema::Table& t = schema::Require(name);
    QStringList cols;
    for (const auto& col : t.columns)
      if (!skipColumns.contains(col.name)) cols << QStringLiteral("\"%1\"").arg(col.name);
    const bool perSet = t.indexOf("CID") >= 0;
    db::Reader r = c.read(QStringLiteral("SELECT %1 FROM \"%2\"%3 ORDER BY %1")
                              .arg(cols.join(","), name, perSet ? QStringLiteral(" WHERE CID = ?") : QString()),
                          perSet ? QVariantList{cid} : QVariantList{});
    QStringList rows;
    while (r.next()) {
      QStringList fields;
      for (int i = 0; i < cols.size(); ++i) fields << (r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
      rows << fields.join("|");
    }
    out.insert(name, rows);
  }
  return out;
}

// A backup of the current set into folder (all 23 files).
inline bool BackUpTo(const QString& folder) {
  maintenance::BackupRequest r;
  r.folder = maintenance::BackupFolder::Chosen;
  r.chosenFolder = folder;
  r.showNotice = false;
  return maintenance::DataBackUp(quilbo::Run().CurrentCID, r).ok();
}

class RestoreFixture {
 public:
  RestoreFixture() {
    Run().CurrentCID = "01";
    Run().NowYearLoaded = true;
    FillSet("01", "A");
    FillSet("02", "B");
    // The archived books record spans the year its rows are dated in.
    db::DbConnection().exec("UPDATE BT_COMP_MAIN SET KISYU = '1999/01/01', KIMATU = '1999/12/31'");
  }
  QString folder(const QString& name) {
    const QString f = scratch.filePath(name) + "/";
    QDir().mkpath(f);
    return f;
  }

  TestDatabase t;
  QTemporaryDir scratch;
};

// The month flags, which a restore resets.
inline const QStringList kMonthFlags = {"SYORIFLG", "SYORIFLGH", "SYORIDAY"};

inline QByteArray FileHash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The restore and compaction tests' fixture.
class RestoreTest : public ::testing::Test, public RestoreFixture {
 protected:
  // Everything a restore may touch, of every set.
  QMap<QString, QStringList> Everything() {
    auto all = SetRows("01");
    const auto other = SetRows("02");
    for (auto it = other.begin(); it != other.end(); ++it) all.insert("02:" + it.key(), it.value());
    all.insert("WK_COMPANY", {t.connection().scalar("SELECT COUNT(*) || CID FROM WK_COMPANY").toString()});
    return all;
  }
  // The rows of every table.
  QMap<QString, qint64> Counts() {
    QMap<QString, qint64> out;
    for (const auto& table : schema::Tables())
      out.insert(table.name, t.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table.name)).toLongLong());
    return out;
  }
};

}  // namespace quilbo::testing
