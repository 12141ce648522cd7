#pragma once
// The backup catalogue T_BACKUP as the writer and the reader use it: one row
// per backup file, in SEQNO order. The catalogue is data in the database
// file, so its file and table names are checked before they reach the file
// system or a statement.
#include <QString>
#include <vector>

#include "ledger/schema.h"
#include "platform/db/connection.h"

namespace quilbo::maintenance {

struct CatalogueRow {
  int seqNo = 0;
  QString textName;  // file name without ".txt"
  int fieldCount = 0;
  QString tableName;
};

// Every catalogue row ordered by SEQNO.
std::vector<CatalogueRow> ReadCatalogue(db::Connection& c);

// The row's table from the schema registry; throws Failure when the file
// name is not a plain name, the table is not one of ours, the field count
// does not fit the table or a per-set table has no CID column.
const schema::Table& CheckCatalogueRow(const CatalogueRow& row);

// The highest field count a record may have.
constexpr int kMaxRecordFields = 66;

}  // namespace quilbo::maintenance
