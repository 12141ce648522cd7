/*
 * Checks the row writers against the schema registry and the database. Each writer layout must
 * match the column count and numeric kinds of every table it serves, and each value kind (T, Tg,
 * D, N, Ng) must store or refuse texts as the cases show. The Writers fixture builds a valid row
 * for a layout and swaps one column, so each case varies a single value. A failure shows up as a
 * false result from Record, as a Failure thrown by a silent writer, and in the errors list of
 * member names. Further tests cover duplicate keys, value lists addressed from 1, refused table
 * names, the single-row print header, wide amounts and a failure inside the caller's transaction.
 */
#include <gtest/gtest.h>

#include "ledger/row_writers.h"
#include "ledger/schema.h"
#include "ledger_fixture.h"

using namespace quilbo;
using namespace quilbo::ledger;
using quilbo::testing::LedgerTest;

namespace {

// Schema kinds that count as numbers; a column of one of these kinds must carry N, Ng or A in the
// layout, and any other kind must not.
bool IsNumeric(schema::Kind k) {
  return k == schema::Kind::Amount || k == schema::Kind::Rate || k == schema::Kind::Integer;
}

// Fixture over LedgerTest whose helpers let each case vary one column of an otherwise valid row.
class Writers : public LedgerTest {
 protected:
  // A valid row for a layout: text "x", dates, and 1 for numbers.
  static QStringList ValidRow(const WriterLayout& l) {
    QStringList v;
    // One value per layout column, in column order; the list RowValues returns is addressed from
    // 1, which WriteWith relies on.
    for (ValueKind k : l.kinds) {
      switch (k) {
        case ValueKind::D: v << "2009/04/01"; break;
        case ValueKind::N:
        // Ng refuses empty text, so numeric columns get "1" rather than being left blank.
        case ValueKind::Ng: v << "1"; break;
        default: v << "x";
      }
    }
    return RowValues(v);
  }
  // Writes a valid row with one column replaced; the stored text of that
  // column, or nullopt when the write failed.
  std::optional<QString> WriteWith(const QString& member, const QString& table, int position, const QString& value,
                                   bool* threw = nullptr) {
    // member must name a known writer layout, since the layout is used right below.
    const WriterLayout* l = FindWriterLayout(member);
    EXPECT_NE(l, nullptr) << member.toStdString();
    QStringList v = ValidRow(*l);
    // position is 1-based: index 0 of the wrapped list is not a column, so position p lands in
    // column p - 1, which the read below returns.
    v[position] = value;
    // Emptying the table first leaves the written row as the only one for the SELECT below, and
    // keys from earlier cases cannot collide.
    conn().exec(QStringLiteral("DELETE FROM \"%1\"").arg(table));
    try {
      // A false result from Record is a failure reported by a message writer; a silent writer
      // throws Failure instead, which is caught below and flagged through threw.
      if (!Record(WriteRow(*l, v, table))) return std::nullopt;
    } catch (const Failure&) {
      if (threw) *threw = true;
      return std::nullopt;
    }
    db::Reader r = conn().read(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    EXPECT_TRUE(r.next());
    return r.text(position - 1);
  }
};

}  // namespace

// There are 21 layouts. Every table a layout lists must exist in the registry with the same column
// count, and a layout column is N, Ng or A exactly when its schema kind is Amount, Rate or
// Integer.
TEST_F(Writers, EveryLayoutMatchesTheTablesItServes) {
  EXPECT_EQ(WriterLayouts().size(), 21u);
  for (const auto& l : WriterLayouts()) {
    for (const QString& name : l.tables) {
      SCOPED_TRACE(l.member.toStdString() + " " + name.toStdString());
      const schema::Table* t = schema::Find(name);
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(t->columnCount(), l.columnCount());
      for (int c = 0; c < l.columnCount(); ++c) {
        const bool number = l.kinds[c] == ValueKind::N || l.kinds[c] == ValueKind::Ng || l.kinds[c] == ValueKind::A;
        EXPECT_EQ(number, IsNumeric(t->columns[c].kind)) << t->columns[c].name.toStdString();
      }
    }
  }
  // Pinned silent flags: the first three members listed are silent, the last two are not.
  const std::pair<const char*, bool> silent[] = {
      {"WriteDayToranTable", true}, {"WriteTukikanTable", true}, {"WriteTukihojoTable", true},
      {"WriteSiMeisaiTable", false}, {"WriteCompanyTable", false}};
  for (const auto& [member, isSilent] : silent) EXPECT_EQ(FindWriterLayout(member)->silent, isSilent) << member;
}

TEST_F(Writers, EachKindStoresItsValueOrFails) {
  struct Case {
    const char* member;
    const char* table;
    int position;
    const char* value;
    const char* stored;  // nullptr: the write fails
  };
  const Case cases[] = {
      // T trims the ASCII blank only; the value is bound, never spliced.
      {"WriteTekiyoTable", "T_TEKIYO", 3, "  早餐 ", "早餐"},
      {"WriteTekiyoTable", "WK_TEKIYO", 3, "\u3000早餐\u3000 ", "\u3000早餐\u3000"},
      {"WriteTekiyoTable", "BT_TEKIYO", 3, "it's \"x\"; DROP TABLE T_TEKIYO", "it's \"x\"; DROP TABLE T_TEKIYO"},
      // Tg keeps the text as passed.
      {"WriteCompanyTable", "T_COMP_MAIN", 22, "  2009/04 ", "  2009/04 "},
      {"WriteBKesansyoTable", "BT_KESANSYO", 1, " 51 ", " 51 "},
      {"WriteBKesansyoTable", "P_KESANSYO", 66, " 2009/03/31 ", " 2009/03/31 "},
      // D normalises; fewer than five digits give the empty text.
      {"WriteSiwakeTable", "T_SIWAKE", 4, "20090405", "2009/04/05"},
      {"WriteSiwakeTable", "T_SIWAKE", 4, "090405", "2009/04/05"},
      {"WriteSiwakeTable", "BT_SIWAKE", 4, "2009/4/5", "2009/04/05"},
      {"WriteSiwakeTable", "T_SIWAKE", 5, "", ""},
      {"WriteSiwakeTable", "T_SIWAKE", 5, "123", ""},
      // N: empty is 0, numbers by their column's kind, other texts fail.
      {"WriteSiwakeTable", "T_SIWAKE", 7, "", "0"},
      {"WriteSiwakeTable", "T_SIWAKE", 7, "1,234.5", "12345000"},
      {"WriteSiwakeTable", "T_SIWAKE", 8, "-0.0001", "-1"},
      {"WriteSiwakeTable", "T_SIWAKE", 9, "6.8321", "68321"},
      {"WriteKanjoTable", "T_KANJO", 23, "3", "3"},
      {"WriteSiwakeTable", "T_SIWAKE", 7, "12a", nullptr},
      {"WriteSiwakeTable", "T_SIWAKE", 7, " ", nullptr},
      {"WriteTukikanTable", "T_TUKIKAN", 4, "", "0"},
      // Ng: empty fails as well.
      {"WriteSkanmtOutTable", "T_SKANMT_OUT", 13, "2.5", "25000"},
      {"WriteCompanyTable", "T_COMP_MAIN", 19, "", nullptr},
      {"WriteSkanmtOutTable", "T_SKANMT_OUT", 13, "", nullptr},
      {"WriteDayToranTable", "T_DAY_TORAN", 5, "", nullptr},
  };
  // Worked example: "1,234.5" in the amount column at position 7 drops the comma and is scaled by
  // 10,000 to 12345000; the rate at position 9 scales the same way, 6.8321 to 68321, and -0.0001
  // becomes -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " " + c.table + " #" + std::to_string(c.position) + " '" + c.value + "'");
    // errors accumulates across cases, so it is cleared to check each case's boxes alone.
    errors.clear();
    bool threw = false;
    const auto stored = WriteWith(c.member, c.table, c.position, QString::fromUtf8(c.value), &threw);
    if (c.stored) {
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ(*stored, QString::fromUtf8(c.stored));
      EXPECT_TRUE(errors.isEmpty());
    } else {
      EXPECT_FALSE(stored.has_value());
      // A refused write leaves no row in the table.
      EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(c.table)), 0);
      // A message member names itself in the box; a silent member raises
      // the failure to its caller instead of returning "the row exists".
      if (FindWriterLayout(c.member)->silent) {
        EXPECT_TRUE(threw);
        EXPECT_TRUE(errors.isEmpty());
      } else {
        EXPECT_EQ(errors, QStringList({c.member}));
      }
    }
  }
}

TEST_F(Writers, SilentWritersRefuseAnExistingKeyQuietlyAndKeepTheFirstRow) {
  // The second write has the same CID, KANKOCODE and DATEYM and returns false without a box; the
  // first row's "10" stays, stored scaled by 10,000 as 100000.
  ASSERT_TRUE(WriteTukikanTable(RowValues({"51", "004", "2009/04", "10", "0", "10", "0"}), "T_TUKIKAN"));
  EXPECT_FALSE(WriteTukikanTable(RowValues({"51", "004", "2009/04", "99", "0", "99", "0"}), "T_TUKIKAN"));
  EXPECT_EQ(column("SELECT KRTOTAL FROM T_TUKIKAN"), QStringList({"100000"}));
  QStringList toran = {"51", "201", "2009/04", "201"};
  // The 31 daily amounts after the four leading values make up the 35 columns of T_DAY_TORAN.
  for (int d = 1; d <= 31; ++d) toran << "0";
  ASSERT_TRUE(WriteDayToranTable(RowValues(toran), "T_DAY_TORAN"));
  EXPECT_FALSE(WriteDayToranTable(RowValues(toran), "T_DAY_TORAN"));
  EXPECT_TRUE(errors.isEmpty());
  // A bad number is not a duplicate key, so the silent writer raises it as Failure.
  EXPECT_THROW(WriteTukihojoTable(RowValues({"51", "010", "01", "2009/04", "1", "12a", "0", "0"}), "T_TUKIHOJO"),
               Failure);
}

TEST_F(Writers, ValuesAreAddressedFromOne) {
  // Element 0 and elements beyond n are ignored; a list without all n fails.
  ASSERT_TRUE(WriteTekiyoTable({"ignored", "51", "001", "早餐", "beyond"}, "T_TEKIYO"));
  EXPECT_EQ(column("SELECT CID || TEKINO || TENAME FROM T_TEKIYO"), QStringList({"51001早餐"}));
  // Three elements reach only up to element 2, so this three-column row is short; the write is
  // refused and reported under the member name, and the first row stays alone.
  EXPECT_FALSE(Record(WriteTekiyoTable({"51", "002", "午餐"}, "T_TEKIYO")));
  EXPECT_EQ(errors, QStringList({"WriteTekiyoTable"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TEKIYO"), 1);
}

TEST_F(Writers, ATableTheWriterDoesNotServeIsRefused) {
  // A table the layout does not list, a name carrying SQL and the empty name are each refused with
  // a box, and nothing reaches T_SI_PATTERN.
  for (const char* table : {"T_SI_PATTERN", "T_TEKIYO\"; DELETE FROM T_KANJO; --", ""})
    EXPECT_FALSE(Record(WriteTekiyoTable(RowValues({"51", "001", "x"}), table))) << table;
  EXPECT_EQ(errors, QStringList({"WriteTekiyoTable", "WriteTekiyoTable", "WriteTekiyoTable"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_PATTERN"), 0);
  // A silent writer refuses an unserved table by throwing rather than with a box.
  EXPECT_THROW(WriteTukikanTable(RowValues({"51", "004", "2009/04", "1", "0", "1", "0"}), "T_TUKIHOJO"), Failure);
}

// The second write replaces the first, so the one remaining row joins "1" and "9".
TEST_F(Writers, PrintHeaderHoldsOnlyTheLastRow) {
  ASSERT_TRUE(WritePrintKomokuTable(RowValues({"a", "b", "c", "d", "e", "f", "g", "h", "i"}), "T_PRINTKOMOKU"));
  ASSERT_TRUE(WritePrintKomokuTable(RowValues({"1", "2", "3", "4", "5", "6", "7", "8", "9"}), "T_PRINTKOMOKU"));
  EXPECT_EQ(column("SELECT PCODE1 || PCODE9 FROM T_PRINTKOMOKU"), QStringList({"19"}));
}

TEST_F(Writers, StatementAmountsAreStoredExactly) {
  QList<Money> amounts;
  // Raw values above 2^32 check that amounts are stored without narrowing; AmountValues supplies
  // the 88 amounts behind element 0, while the bare list lacks that element and is refused.
  for (int i = 1; i <= 88; ++i) amounts << Money::fromRaw(5000000000LL + i);
  ASSERT_TRUE(WriteKesansyoTable(AmountValues(amounts), "P_KESANSYO_E"));
  EXPECT_EQ(column("SELECT KIN1 || ' ' || KIN88 FROM P_KESANSYO_E"), QStringList({"5000000001 5000000088"}));
  EXPECT_FALSE(Record(WriteKesansyoTable(amounts, "P_KESANSYO_S")));  // 88 without element 0
  EXPECT_EQ(errors, QStringList({"WriteKesansyoTable"}));
}

TEST_F(Writers, AFailureInsideTheCallersTransactionShowsOneBoxAndRollsNothingBack) {
  // An open transaction of the caller: the failed write inside it shows one box and does not undo
  // the earlier T_TEKIYO row, which the commit keeps.
  db::Transaction t;
  ASSERT_TRUE(WriteTekiyoTable(RowValues({"51", "001", "早餐"}), "T_TEKIYO"));
  EXPECT_FALSE(
      Record(WriteSiwakeTable(RowValues({"51", "00001", "00001", "2009/04/01", "", "0", "12a", "0", "0"}), "T_SIWAKE")));
  EXPECT_EQ(errors, QStringList({"WriteSiwakeTable"}));
  t.commit();
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_TEKIYO"), 1);
}
