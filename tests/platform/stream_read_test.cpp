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
