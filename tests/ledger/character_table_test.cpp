// The character table of the edition exchange: what ships, the checks before
// use, and the filling of database files made before it had content.
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

#include "fixtures/test_database.h"
#include "ledger/character_table.h"

using namespace quilbo;
using ledger::CharacterTable;
using quilbo::testing::TestDatabase;

namespace {

// What the table must hold: printable ASCII, then every two-byte code of the
// GB2312 area that the GBK codec decodes to one character (private-use
// places left out) and encodes back to the same bytes, in code order.
QStringList ExpectedCharacters() {
  QStringList out;
  for (int c = 0x20; c <= 0x7e; ++c) out << QString(QChar(c));
  for (int lead = 0xA1; lead <= 0xF7; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      QByteArray b;
      b.append(char(lead));
      b.append(char(trail));
      QStringDecoder d("GBK");
      const QString s = d.decode(b);
      if (d.hasError() || s.size() != 1 || s[0] == QChar(0xFFFD)) continue;
      if (s[0].unicode() >= 0xE000 && s[0].unicode() <= 0xF8FF) continue;
      QStringEncoder e("GBK");
      const QByteArray back = e.encode(s);
      if (e.hasError() || back != b || out.contains(s)) continue;
      out << s;
    }
  return out;
}

QList<qint64> Numbers(int n) {
  QList<qint64> out;
  for (int i = 1; i <= n; ++i) out << i;
  return out;
}

}  // namespace

TEST(CharacterTable, ShipsAsciiAndGb2312InCodeOrderWithTheSameCharacterOnBothSides) {
  TestDatabase t;
  const CharacterTable stored = ledger::ReadCharacterTable(t.connection());
  const QStringList expected = ExpectedCharacters();
  EXPECT_EQ(stored.chinese, expected);
  EXPECT_EQ(stored.japanese, expected);
  EXPECT_LE(stored.size(), ledger::kMaxCharacterNumber);
  EXPECT_EQ(stored.chinese.indexOf(QStringLiteral(" ")), 0);
  EXPECT_EQ(stored.chinese.indexOf(QStringLiteral("\u3000")), 95);  // GB2312 A1A1 right after ASCII
  EXPECT_GT(stored.size(), 95 + 7445 - 1);                          // every GB2312 character
  // The copy built into the program is the same table.
  EXPECT_EQ(ledger::ShippedCharacterTable().chinese, expected);
}

TEST(CharacterTable, ChecksRefuseWhatCannotNumberCharacters) {
  struct Case {
    const char* what;
    QStringList chinese, japanese;
    QList<qint64> mojino;
    const char* expectedPart;
  };
  QStringList big;
  for (int i = 0; i < 10000; ++i) big << QString(QChar(0x4E00 + i));
  const Case cases[] = {
      {"empty", {}, {}, {}, "没有数据"},
      {"too many rows", big, big, Numbers(10000), "超过了 9999 行"},
      {"two characters", {"a", "bc"}, {"a", "b"}, Numbers(2), "第 2 行的 CHINESE 列“bc”不是一个字符"},
      {"empty side", {"a", "b"}, {"a", ""}, Numbers(2), "第 2 行的 JAPANESE 列“”不是一个字符"},
      {"repeated", {"a", "b", "a"}, {"x", "y", "z"}, Numbers(3), "第 3 行的 CHINESE 列“a”与前面的行重复"},
      {"gap in order", {"a", "b"}, {"a", "b"}, {1, 3}, "第 2 行是 3"},
      {"order missing", {"a", "b"}, {"a", "b"}, {0, 0}, "第 1 行是 0"},
  };
  for (const Case& c : cases) {
    const QString problem = ledger::CharacterTableProblem(CharacterTable{c.chinese, c.japanese}, c.mojino);
    EXPECT_TRUE(problem.contains(QString::fromUtf8(c.expectedPart))) << c.what << ": " << problem.toStdString();
  }
  EXPECT_EQ(ledger::CharacterTableProblem(CharacterTable{{"a", "中"}, {"ア", "中"}}, Numbers(2)), QString());
}

TEST(CharacterTable, AnOlderFileGetsTheOrderColumnAndTheRowsAtStartUp) {
  TestDatabase t;
  auto& c = t.connection();
  c.exec("DROP TABLE T_MOJICHG");
  c.exec("CREATE TABLE T_MOJICHG (CHINESE TEXT, JAPANESE TEXT)");
  ledger::EnsureCharacterTable(c);
  EXPECT_EQ(ledger::ReadCharacterTable(c).chinese, ExpectedCharacters());
  // A second start changes nothing.
  ledger::EnsureCharacterTable(c);
  EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T_MOJICHG").toInt(), ExpectedCharacters().size());
}

TEST(CharacterTable, RowsOfUnknownOrderAreKeptButRefusedForUse) {
  TestDatabase t;
  auto& c = t.connection();
  c.exec("DROP TABLE T_MOJICHG");
  c.exec("CREATE TABLE T_MOJICHG (CHINESE TEXT, JAPANESE TEXT)");
  c.exec("INSERT INTO T_MOJICHG VALUES ('甲', 'ア'), ('乙', 'イ')");
  ledger::EnsureCharacterTable(c);
  EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T_MOJICHG").toInt(), 2);
  try {
    (void)ledger::ReadCharacterTable(c);
    FAIL() << "a table without its order was accepted";
  } catch (const Failure& e) {
    EXPECT_TRUE(e.text().contains(QStringLiteral("MOJINO"))) << e.text().toStdString();
  }
}
