#pragma once
// The short per-set lists kept on an edit copy, without widgets: the journal
// patterns (T_SI_PATTERN, edited in WK_SI_PATTERN) and the standard
// descriptions (T_TEKIYO, edited in WK_TEKIYO). Loading copies the set's
// stored rows into the work table; every register, modify and delete then
// changes the work table alone; leaving stores the work table back. This
// file is the one writer of the pattern table in this part: the account
// editor carries a changed account code into the patterns through it.
//
// Every operation opens and commits its own transaction and asks nothing;
// a failure rolls it back and comes back as a Result whose standard error
// box names the procedure handed in (the screen's own), unless the failure
// names another.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/db/result.h"

namespace quilbo::master {

// The stored table, its work copy, and the column the rows are stored back
// in the order of (empty: as the work table gives them).
struct EditListTables {
  QString stored;
  QString work;
  QString storeOrder;
};
inline const EditListTables kPatternTables{QStringLiteral("T_SI_PATTERN"), QStringLiteral("WK_SI_PATTERN"), QString()};
inline const EditListTables kDescriptionTables{QStringLiteral("T_TEKIYO"), QStringLiteral("WK_TEKIYO"),
                                               QStringLiteral("TEKINO")};

// Empties the work table (whatever set it held) and copies the set's
// stored rows into it, in one transaction.
Result CopyListIntoWorkTable(const QString& cid, const EditListTables& tables, const QString& procedure);

// Replaces the set's stored rows by the work table's, in one
// transaction; a failure leaves the stored rows and the work table as they
// were.
Result StoreWorkTable(const QString& cid, const EditListTables& tables, const QString& procedure);

// The number of rows the work table holds.
Result CountWorkRows(const EditListTables& tables, qint64& rows, const QString& procedure);

// --- Journal patterns ---

// What the pattern screen's lists offer: the posting accounts in use that
// carry a code, "code name" in code order (the fixed-role accounts 202, 258
// and 362 left out), and the set's standard descriptions in number order.
struct PatternLists {
  QStringList accounts;
  QStringList descriptions;
};
Result ReadPatternLists(const QString& cid, PatternLists& lists, const QString& procedure);

// A pattern of the work copy, named by its pair of account codes.
struct PatternText {
  QString siname;  // the pattern's name
  QString tename;  // its description
};
// The work copy's pattern of the pair, or nullopt when there is none.
Result ReadWorkPattern(const QString& cid, const QString& krcode, const QString& kscode,
                       std::optional<PatternText>& pattern, const QString& procedure);

// Adds a pattern to the work copy through the pattern writer (whose failure
// is its own box). The kind is "1", no day.
Result RegisterWorkPattern(const QString& cid, const QString& krcode, const QString& kscode, const PatternText& text,
                           const QString& procedure);
// Changes the name and description of the pair's pattern in the work copy.
Result ModifyWorkPattern(const QString& cid, const QString& krcode, const QString& kscode, const PatternText& text,
                         const QString& procedure);
// Removes the pair's pattern from the work copy.
Result DeleteWorkPattern(const QString& cid, const QString& krcode, const QString& kscode, const QString& procedure);

// The set's stored patterns that name the old account code name the
// new one. Runs inside the caller's transaction. Throws Failure.
void CarryAccountCodeIntoPatterns(const QString& cid, const QString& oldCode, const QString& newCode);

// --- Standard descriptions ---

struct Description {
  QString tekino;  // "001", "002", ...
  QString tename;
};
// The work copy's descriptions of the set, in number order.
Result ReadWorkDescriptions(const QString& cid, std::vector<Description>& descriptions, const QString& procedure);

// The smallest whole number from 1 up that none of the numbers in use
// takes, formatted "0##": the number a new description takes.
QString SmallestFreeNumber(const QList<int>& used);

// Adds a description to the work copy through the description writer
// (whose failure is its own box).
Result RegisterWorkDescription(const QString& cid, const Description& description, const QString& procedure);
// Changes the text of the numbered description in the work copy.
Result ModifyWorkDescription(const QString& cid, const Description& description, const QString& procedure);
// Removes the numbered description from the work copy.
Result DeleteWorkDescription(const QString& cid, const QString& tekino, const QString& procedure);

}  // namespace quilbo::master
