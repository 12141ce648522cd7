/*
 * Builds the character table of the exchange from the database or from the content file built into
 * the program, and holds both to the same rules. ReadCharacterTable and ShippedCharacterTable each
 * gather the two sides plus every row's MOJINO, then pass them to CharacterTableProblem and throw
 * Failure with its message when it names a fault. EnsureCharacterTable brings an older file up to
 * date: it adds MOJINO when missing and fills an empty table from the shipped rows, numbered by
 * position, in one transaction.
 */
#include "ledger/character_table.h"
#include "platform/db/result.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextStream>

namespace quilbo::ledger {

namespace {


// One character: one UTF-16 unit or one surrogate pair.
bool IsOneCharacter(const QString& s) {
  // A single unit counts only when it is not half of a surrogate pair; two units count only as a
  // high surrogate followed by a low one, so "ab" fails.
  if (s.size() == 1) return !s[0].isSurrogate();
  return s.size() == 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate();
}

// Returns the first fault of one side, with its row counted from 1; repeats are looked for only
// within this side, not across the two sides.
QString SideProblem(const QStringList& side, const QString& column) {
  QSet<QString> seen;
  for (int i = 0; i < side.size(); ++i) {
    if (!IsOneCharacter(side[i]))
      return QStringLiteral("字符对照表 T_MOJICHG 第 %1 行的 %2 列“%3”不是一个字符。").arg(i + 1).arg(column, side[i]);
    if (seen.contains(side[i]))
      return QStringLiteral("字符对照表 T_MOJICHG 第 %1 行的 %2 列“%3”与前面的行重复。").arg(i + 1).arg(column, side[i]);
    seen.insert(side[i]);
  }
  return {};
}

}  // namespace

// The checks run in a fixed order (empty, too many rows, unequal lengths, MOJINO, then CHINESE
// before JAPANESE), and only the first fault found is reported.
QString CharacterTableProblem(const CharacterTable& t, const QList<qint64>& mojino) {
  if (t.size() == 0) return QStringLiteral("字符对照表 T_MOJICHG 没有数据。");
  if (t.size() > kMaxCharacterNumber)
    return QStringLiteral("字符对照表 T_MOJICHG 有 %1 行，超过了 %2 行。").arg(t.size()).arg(kMaxCharacterNumber);
  if (t.japanese.size() != t.chinese.size() || mojino.size() != t.chinese.size())
    return QStringLiteral("字符对照表 T_MOJICHG 的列不完整。");
  for (int i = 0; i < mojino.size(); ++i)
    if (mojino[i] != i + 1)
      return QStringLiteral("字符对照表 T_MOJICHG 的顺序号 MOJINO 不连续：第 %1 行是 %2。").arg(i + 1).arg(mojino[i]);
  QString p = SideProblem(t.chinese, QStringLiteral("CHINESE"));
  if (p.isEmpty()) p = SideProblem(t.japanese, QStringLiteral("JAPANESE"));
  return p;
}

CharacterTable ReadCharacterTable(db::Connection& c) {
  CharacterTable t;
  QList<qint64> mojino;
  db::Reader r = c.read(QStringLiteral("SELECT CHINESE, JAPANESE, MOJINO FROM T_MOJICHG ORDER BY MOJINO"));
  while (r.next()) {
    t.chinese << r.text(0);
    t.japanese << r.text(1);
    mojino << r.integer(2);
  }
  const QString problem = CharacterTableProblem(t, mojino);
  if (!problem.isEmpty()) throw Failure(kOwnError, problem);
  return t;
}

CharacterTable ShippedCharacterTable() {
  QFile f(QStringLiteral(":/quilbo/data/T_MOJICHG.tsv"));
  if (!f.open(QIODevice::ReadOnly)) throw Failure(kOwnError, QStringLiteral("程序缺少字符对照表的内容。"));
  QTextStream in(&f);
  in.setEncoding(QStringConverter::Utf8);
  // The header may list its columns in any order; each one is located by name.
  const QStringList header = in.readLine().split(QLatin1Char('\t'));
  const int no = header.indexOf(QStringLiteral("MOJINO"));
  const int zh = header.indexOf(QStringLiteral("CHINESE"));
  const int ja = header.indexOf(QStringLiteral("JAPANESE"));
  if (no < 0 || zh < 0 || ja < 0) throw Failure(kOwnError, QStringLiteral("程序的字符对照表内容无效。"));
  CharacterTable t;
  QList<qint64> mojino;
  while (!in.atEnd()) {
    const QStringList fields = in.readLine().split(QLatin1Char('\t'));
    if (fields.size() != header.size()) throw Failure(kOwnError, QStringLiteral("程序的字符对照表内容无效。"));
    // Text that is not a number becomes 0 and therefore fails the MOJINO check.
    mojino << fields[no].toLongLong();
    t.chinese << fields[zh];
    t.japanese << fields[ja];
  }
  const QString problem = CharacterTableProblem(t, mojino);
  if (!problem.isEmpty()) throw Failure(kOwnError, problem);
  return t;
}

void EnsureCharacterTable(db::Connection& c) {
  bool hasTable = false, hasOrder = false;
  {
    db::Reader r = c.read(QStringLiteral("PRAGMA table_info(\"T_MOJICHG\")"));
    while (r.next()) {
      hasTable = true;
      if (r.text(1).compare(QStringLiteral("MOJINO"), Qt::CaseInsensitive) == 0) hasOrder = true;
    }
  }
  if (!hasTable) throw Failure(kOwnError, QStringLiteral("数据库文件中没有字符对照表 T_MOJICHG。"));
  db::Transaction tx(c);
  // Rows already present take MOJINO 0 from the default; they are not renumbered here, so they
  // fail the check when the exchange reads them.
  if (!hasOrder) c.exec(QStringLiteral("ALTER TABLE \"T_MOJICHG\" ADD COLUMN \"MOJINO\" INTEGER NOT NULL DEFAULT 0"));
  if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_MOJICHG")).toLongLong() == 0) {
    const CharacterTable t = ShippedCharacterTable();
    // MOJINO is written as the position i + 1, which matches the shipped values because the
    // shipped table has already passed the sequence check.
    for (int i = 0; i < t.size(); ++i)
      c.exec(QStringLiteral("INSERT INTO T_MOJICHG (CHINESE, JAPANESE, MOJINO) VALUES (?, ?, ?)"),
             {t.chinese[i], t.japanese[i], qlonglong(i + 1)});
  }
  tx.commit();
}

}  // namespace quilbo::ledger
