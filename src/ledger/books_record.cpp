#include "ledger/books_record.h"

#include "ledger/schema.h"
#include "platform/db/connection.h"

namespace quilbo::ledger {

void RefreshBooksRecordCopy(const QString& cid) {
  // The copy has the record's columns; both names come from the schema
  // registry, never from input.
  const QString columns = schema::Require(u"WK_COMPANY").columnNames().join(u", ");
  db::Connection& c = db::DbConnection();
  c.exec(QStringLiteral("DELETE FROM WK_COMPANY"));
  c.exec(QStringLiteral("INSERT INTO WK_COMPANY (%1) SELECT %1 FROM T_COMP_MAIN WHERE CID = ?").arg(columns), {cid});
}

BooksRecordCopy ReadBooksRecordCopy() {
  db::Reader r = db::DbConnection().read(
      QStringLiteral("SELECT CID, KISYU, KIMATU, NENDOSU, GKBN, SIINLDAY, AICODE, KANCNG FROM WK_COMPANY"));
  BooksRecordCopy copy;
  if (!r.next()) return copy;
  copy.found = true;
  copy.cid = r.text(0);
  copy.kisyu = r.text(1);
  copy.kimatu = r.text(2);
  copy.nendosu = r.text(3);
  copy.gkbn = r.text(4);
  copy.siinlday = r.text(5);
  copy.aicode = r.text(6);
  copy.kancng = r.text(7);
  return copy;
}

BooksRecordEvents& BooksRecordEvents::instance() {
  static BooksRecordEvents events;
  return events;
}

void AnnounceBooksRecordChanged() { emit BooksRecordEvents::instance().changed(); }

}  // namespace quilbo::ledger
