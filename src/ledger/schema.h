#pragma once
// The schema registry: every table of the database file, its columns in
// physical order, each column's kind and the table's key. The shipped file is
// created from it, the row writers bind by it, twins are copied by it and the
// backup files are written and read by it. A table name that varies at run
// time reaches SQL text only after a lookup here.
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/db/table_layout.h"

namespace quilbo::schema {

// The longest free text (a description typed into the day sheet) a text
// column takes, in bytes as the input boxes count them (two for a character
// outside ASCII). Every record-line file has to carry it back: a backup or
// month file field holds at most 64 KB of GBK, and the edition exchange
// writes four digits for each character, so 16,384 characters fit all of
// them. The other text boxes have their own, shorter limits.
inline constexpr int kMaxFreeTextBytes = 16384;

// Every table, in a fixed order.
const std::vector<Table>& Tables();

// The whitelist: the table of that exact name, or nullptr.
const Table* Find(QStringView name);
// As Find, but throws Failure when the name is not a table of ours.
const Table& Require(QStringView name);

// The statements that create a table and its key or index.
QStringList CreateStatements(const Table& t);

}  // namespace quilbo::schema
