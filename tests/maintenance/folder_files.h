#pragma once
// The files of a folder as the maintenance tests compare them: by name and
// bytes, and the names of a backup's numbered files.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

namespace quilbo::testing {

inline QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

// Every file of a folder with its bytes, hidden files included.
inline QMap<QString, QByteArray> Snapshot(const QString& folder) {
  QMap<QString, QByteArray> out;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) out.insert(name, ReadBytes(dir.filePath(name)));
  return out;
}

// T_<from>.txt .. T_<to>.txt, numbered with three digits.
inline QStringList FileNames(int from, int to) {
  QStringList names;
  for (int i = from; i <= to; ++i) names << QStringLiteral("T_%1.txt").arg(i, 3, 10, QLatin1Char('0'));
  return names;
}

}  // namespace quilbo::testing
