// A streamed read inside a transaction of its connection: the rows it
// reads are that transaction's, its own uncommitted writes included, never
// the file's committed state beside them.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_database.h"
#include "platform/db/connection.h"

using namespace quilbo;

namespace {

// The first column of every row, one text.
std::string Rows(db::Reader r) {
  QStringList out;
  while (r.next()) out << r.text(0);
  return out.join(u' ').toStdString();
}

}  // namespace

TEST(StreamRead, InsideATransactionSeesItsOwnRows) {
  quilbo::testing::TestDatabase t;
  db::Connection& c = t.connection();
  c.exec("INSERT INTO T_TEKIYO VALUES ('77', '001', 'committed')");
  const QString sql = QStringLiteral("SELECT TEKINO FROM T_TEKIYO WHERE CID = ? ORDER BY TEKINO");
  const QString whole = QStringLiteral("SELECT TEKINO || TENAME FROM T_TEKIYO WHERE CID = '77' ORDER BY TEKINO");
  // Outside a transaction the read runs on its stepping connection.
  EXPECT_EQ(Rows(c.stream(sql, {"77"})), "001");
  {
    db::Transaction tx(c);
    c.exec("INSERT INTO T_TEKIYO VALUES ('77', '002', 'new')");
    c.exec("UPDATE T_TEKIYO SET TENAME = 'changed' WHERE CID = '77' AND TEKINO = '001'");
    EXPECT_EQ(Rows(c.stream(sql, {"77"})), "001 002");
    EXPECT_EQ(Rows(c.stream(whole)), "001changed 002new");
    c.exec("DELETE FROM T_TEKIYO WHERE CID = '77' AND TEKINO = '001'");
    EXPECT_EQ(Rows(c.stream(sql, {"77"})), "002");
    tx.rollback();
  }
  EXPECT_EQ(Rows(c.stream(whole)), "001committed");
}

// A description is read in pieces of the reader's buffer; whatever its
// length in bytes, and wherever a character of several bytes falls against
// the pieces' edges, it comes back byte for byte, through every way the
// program reads: the stepping read of a backup or an export, the same read
// inside a snapshot, and the plain read.
TEST(StreamRead, LongDescriptionsComeBackByteForByte) {
  quilbo::testing::TestDatabase t;
  db::Connection& c = t.connection();
  // Each text: `ascii` letters, then as many three-byte characters as fit,
  // then letters up to `bytes` bytes of UTF-8 in all. One, two or no
  // letters first put a character across each multiple of 1,023 bytes (a
  // piece holds that many and its ending zero), or let one end there.
  const int sizes[] = {1, 1022, 1023, 1024, 1025, 1026, 2045, 2046, 2047, 2048, 2049, 3070, 16384};
  QStringList texts;
  for (const int bytes : sizes) {
    texts << QString(bytes, u'x');
    for (const int ascii : {0, 1, 2}) {
      if (bytes < ascii + 3) continue;
      const int wide = (bytes - ascii) / 3;
      texts << QString(ascii, u'a') + QString(wide, u'账') + QString(bytes - ascii - 3 * wide, u'b');
    }
  }
  for (int i = 0; i < texts.size(); ++i)
    c.exec(QStringLiteral("INSERT INTO T_SI_MEISAI (CID, DENCODE, DENMENO, TEKIYO) VALUES ('77', ?, '001', ?)"),
           {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), texts[i]});
  const QString sql = QStringLiteral("SELECT TEKIYO FROM T_SI_MEISAI WHERE CID = ? ORDER BY DENCODE");
  auto expectAll = [&](db::Reader r, const char* way) {
    SCOPED_TRACE(way);
    for (const QString& text : texts) {
      ASSERT_TRUE(r.next());
      const QByteArray expected = text.toUtf8();
      const QByteArray read = r.text(0).toUtf8();
      EXPECT_EQ(read.size(), expected.size()) << "bytes " << expected.size() << ", first " << text.left(3).toStdString();
      EXPECT_TRUE(read == expected) << "bytes " << expected.size() << ", first " << text.left(3).toStdString();
    }
    EXPECT_FALSE(r.next());
  };
  expectAll(c.stream(sql, {"77"}), "stepping read");
  {
    db::ReadSnapshot snapshot(c);
    expectAll(c.stream(sql, {"77"}), "inside a snapshot");
  }
  expectAll(c.read(sql, {"77"}), "plain read");
}
