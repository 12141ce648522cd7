#pragma once
// The character table T_MOJICHG of the edition exchange. A character's number
// in the exchange files is its position (from 1) in the table, in the order
// of MOJINO; the exchange writes numbers as four digits, so the table holds
// at most 9,999 rows.
//
// Our table is our own: printable ASCII, then the GB2312 set as the GBK codec
// decodes it, in code order, with the same character on both sides. Two
// installations of this program therefore exchange texts exactly. The other
// edition numbers its characters by its own table, which we do not have: its
// files decode correctly only with a table that matches it row by row.
#include <QString>
#include <QStringList>

#include "platform/db/connection.h"

namespace quilbo::ledger {

constexpr int kMaxCharacterNumber = 9999;

struct CharacterTable {
  QStringList chinese;   // CHINESE of row k at index k - 1, one character each
  QStringList japanese;  // JAPANESE of row k at index k - 1
  int size() const { return static_cast<int>(chinese.size()); }
};

// Why the table cannot be used for the exchange (empty, more than 9,999 rows,
// a side that is not exactly one character, a character twice on one side, a
// gap or repeat in MOJINO); the empty text when it can. mojino holds each
// row's MOJINO in the order read.
QString CharacterTableProblem(const CharacterTable& t, const QList<qint64>& mojino);

// Reads T_MOJICHG in MOJINO order and checks it. Throws Failure with a
// message naming the fault when the table fails its checks.
CharacterTable ReadCharacterTable(db::Connection& c);

// The table shipped with the program (the content file built into it).
CharacterTable ShippedCharacterTable();

// For database files made before the table had content: appends the MOJINO
// column when it is missing and fills an empty table with the shipped rows,
// in one transaction. A table that already has rows is left as it is (its
// checks run when the exchange reads it). Throws Failure on failure.
void EnsureCharacterTable(db::Connection& c);

}  // namespace quilbo::ledger
