/*
 * Turns each writer's layout text into per-column value kinds once, then inserts one row by
 * converting every positional value by its layout kind and its schema column kind and binding it
 * to a generated INSERT. The named writers go through WriteNamed into WriteRow, and the amount
 * writer goes into WriteAmountRow. Both use Insert, which checks the table against the layout and
 * the schema, builds every parameter before touching the database, and turns failures into a box,
 * a silent false or a rethrow. CheckRow runs the same checks and conversions but inserts nothing.
 */
#include "ledger/row_writers.h"

#include <QDate>

#include "ledger/schema.h"
#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/text/text_routines.h"

namespace quilbo::ledger {


namespace {

// Runtime error numbers the standard error box shows for values the
// database never saw.
constexpr int kTypeMismatch = 13;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kInvalidArgument = 5;

// "T1-13 D14-15 Ng19": kinds by column ranges, in column order.
std::vector<ValueKind> ParseKinds(const char* ranges) {
  std::vector<ValueKind> kinds;
  const QStringList tokens = QString::fromLatin1(ranges).split(u' ', Qt::SkipEmptyParts);
  for (const QString& token : tokens) {
    // Letters up to the first digit form the kind name. For "Tg22" the rest splits into the single
    // element "22", so from and to are both 22 and one column is added. "N4-7" adds four.
    qsizetype i = 0;
    while (i < token.size() && token[i].isLetter()) ++i;
    const QString name = token.left(i);
    const QStringList range = token.mid(i).split(u'-');
    const int from = range.front().toInt();
    const int to = range.back().toInt();
    ValueKind k = ValueKind::T;
    if (name == u"T") k = ValueKind::T;
    else if (name == u"Tg") k = ValueKind::Tg;
    else if (name == u"D") k = ValueKind::D;
    else if (name == u"N") k = ValueKind::N;
    else if (name == u"Ng") k = ValueKind::Ng;
    else if (name == u"A") k = ValueKind::A;
    else qFatal("row writer layout: unknown kind %s", qPrintable(name));
    // Ranges must start at column 1 and follow on without gap or overlap, so kinds[c - 1] is
    // always column c. A layout that breaks this, or one with an unknown kind, stops the program
    // through qFatal on the first call to WriterLayouts.
    if (from != static_cast<int>(kinds.size()) + 1 || to < from)
      qFatal("row writer layout: column ranges out of order at %s", qPrintable(token));
    for (int c = from; c <= to; ++c) kinds.push_back(k);
  }
  return kinds;
}

WriterLayout Layout(const char* member, QStringList tables, const char* kinds, bool silent = false,
                    bool clearsTable = false) {
  return WriterLayout{QString::fromLatin1(member), std::move(tables), ParseKinds(kinds), silent, clearsTable};
}

std::vector<WriterLayout> BuildLayouts() {
  // Each layout's ranges must add up to the column count of every table it serves, because
  // ServedTable refuses a mismatch. The count is the only check, so each kind must also line up by
  // hand with the schema column at the same position.
  constexpr bool kSilent = true;
  return {
      Layout("WriteCompanyTable", {"T_COMP_MAIN", "BT_COMP_MAIN", "WK_COMPANY"},
             "T1-13 D14-15 T16-18 Ng19 T20-21 Tg22 D23 N24 D25 T26 N27"),
      Layout("WriteKisyuzanTable", {"T_KISYUZAN", "BT_KISYUZAN"}, "T1-4 N5-6 T7-10 N11"),
      Layout("WriteKanjoTable", {"T_KANJO"}, "T1-17 N18 T19-22 N23 T24"),
      Layout("WriteBKanjoTable", {"BT_KANJO"}, "T1-18 N19 T20-23 N24 T25"),
      Layout("WriteHojoKamokuTable", {"T_HOJOKAMOKU", "BT_HOJOKAMOKU"}, "T1-5 N6"),
      Layout("WriteDayInputTable", {"T_DAY_INPUT", "BT_DAY_INPUT"}, "T1-3"),
      Layout("WritePrintKomokuTable", {"T_PRINTKOMOKU"}, "T1-9", false, true),
      Layout("WriteSiwakeTable", {"T_SIWAKE", "BT_SIWAKE"}, "T1-3 D4-5 T6 N7-9"),
      Layout("WriteTotalMeisaiTable", {"T_TOTAL_MEISAI", "T_TOTAL1"}, "T1-8 N9-12"),
      Layout("WriteTukihojoTable", {"T_TUKIHOJO"}, "T1-4 N5-8", kSilent),
      Layout("WriteTukikanTable", {"T_TUKIKAN"}, "T1-3 N4-7", kSilent),
      Layout("WriteSiMeisaiTable", {"T_SI_MEISAI", "BT_SI_MEISAI", "T_SIMEISAI_FUKYU"},
             "T1-3 D4 T5-11 N12-15 T16-22 N23-26 T27-31"),
      Layout("WriteSiallOutTable", {"T_SIALL_OUT"}, "T1-12 N13-14 T15-21 N22-23 T24"),
      Layout("WriteSkanmtOutTable", {"T_SKANMT_OUT"}, "T1-4 Ng5 T6-12 Ng13-15"),
      Layout("WriteSkansubmtOutTable", {"T_SKANSUBMT_OUT"}, "T1-4 Ng5 T6-14 Ng15-17"),
      Layout("WriteSiPatternTable", {"T_SI_PATTERN", "WK_SI_PATTERN", "BT_SI_PATTERN"}, "T1-7"),
      Layout("WriteTekiyoTable", {"T_TEKIYO", "WK_TEKIYO", "BT_TEKIYO"}, "T1-3"),
      Layout("WriteTukisimeTable", {"T_TUKISIME", "BT_TUKISIME"}, "T1-5"),
      Layout("WriteDayToranTable", {"T_DAY_TORAN", "BT_DAY_TORAN"}, "T1-4 Ng5-35", kSilent),
      Layout("WriteKesansyoTable", {"P_KESANSYO_S", "P_KESANSYO_E"}, "A1-88"),
      Layout("WriteBKesansyoTable", {"P_KESANSYO", "BT_KESANSYO"}, "Tg1 Ng2-65 Tg66"),
  };
}

// Null strings become empty strings, so every text column receives a string, as the schema's NOT
// NULL text columns require.
QString NonNull(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// A number text stored by its column's kind in the schema.
QVariant NumberValue(const QString& text, schema::Kind columnKind) {
  // Money::parse decides what counts as a number. Text it rejects, such as "12a", is refused with
  // the type-mismatch box before any statement runs.
  const auto m = Money::parse(text);
  if (!m) throw Failure(kTypeMismatch, QStringLiteral("类型不匹配"));
  switch (columnKind) {
    case schema::Kind::Amount:
    case schema::Kind::Rate:
      return db::Bind(*m);
    case schema::Kind::Integer:
      // Whole-number columns get the amount rounded to no decimals, then divided by Money::kScale,
      // so the integer holds whole units rather than scaled ones.
      return QVariant::fromValue<qlonglong>(m->rounded(0).raw() / Money::kScale);
    default:
      // Any other column kind receives the number's plain text form.
      return QVariant(m->toPlainString());
  }
}

QVariant Convert(ValueKind kind, const QString& value, schema::Kind columnKind) {
  switch (kind) {
    case ValueKind::T:
      // T trims through TrimBlanks, while Tg keeps the value untouched. Both go through NonNull.
      return QVariant(NonNull(text::TrimBlanks(value)));
    case ValueKind::Tg:
      return QVariant(NonNull(value));
    case ValueKind::D:
      return QVariant(NonNull(text::NormalizeDateText(value, Clock::today().year())));
    case ValueKind::N: {
      const QVariant v = text::NullToZero(QVariant(value));
      // When NullToZero yields anything other than a string (the empty or null case), zero is
      // stored without parsing the value.
      if (v.typeId() != QMetaType::QString) return NumberValue(QStringLiteral("0"), columnKind);
      return NumberValue(v.toString(), columnKind);
    }
    case ValueKind::Ng:
      return NumberValue(value, columnKind);
    case ValueKind::A:
      // A values have no text conversion and reach the database only through WriteAmountRow. A
      // text writer given an A layout therefore ends in the type-mismatch failure.
      break;
  }
  throw Failure(kTypeMismatch, QStringLiteral("类型不匹配"));
}

const schema::Table& ServedTable(const WriterLayout& layout, const QString& table) {
  // A table the layout does not list is refused before the catalogue is consulted. Require then
  // throws for a name the catalogue lacks, and a schema column count that differs from the
  // layout's count is refused as well.
  if (!layout.tables.contains(table))
    throw Failure(kInvalidArgument, QStringLiteral("无效的过程调用或参数（%1）").arg(table));
  const schema::Table& t = schema::Require(table);
  if (t.columnCount() != layout.columnCount())
    throw Failure(kInvalidArgument, QStringLiteral("无效的过程调用或参数（%1）").arg(table));
  return t;
}

// One placeholder per schema column, e.g. seven for T_TUKIKAN, so values bind strictly by column
// order.
QString InsertStatement(const schema::Table& t) {
  QStringList marks;
  for (int i = 0; i < t.columnCount(); ++i) marks << QStringLiteral("?");
  return QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(t.name, marks.join(u", "));
}

// Runs the insert with the layout's failure behaviour.
template <typename BuildParams>
Result Insert(const WriterLayout& layout, const QString& table, BuildParams build) {
  try {
    const schema::Table& t = ServedTable(layout, table);
    // Every parameter is converted before any statement runs. A refused value therefore leaves the
    // table untouched, including the clearing delete of WritePrintKomokuTable.
    const QVariantList params = build(t);
    db::Connection& c = db::DbConnection();
    if (layout.clearsTable) c.exec(QStringLiteral("DELETE FROM \"%1\"").arg(t.name));
    c.exec(InsertStatement(t), params);
    return Result();
  } catch (const Failure& e) {
    if (layout.silent) {
      // A silent layout turns only a duplicate key into a plain failed Result, which the bool
      // writers report as false so the caller can update the existing row. Every other failure
      // propagates to the calling procedure.
      if (e.isDuplicateKey()) return Result::failed();
      throw;
    }
    // The database file in use, unwritable, full or failing refuses no row:
    // the work stops.
    if (e.isDatabaseFileTrouble()) throw;
    // The Result carries the layout's member name for the error box.
    return Result::error(e, layout.member);
  }
}

Result WriteNamed(const char* member, const QStringList& values, const QString& table) {
  // Looks the layout up by the writer's own name, so each wrapper below must pass a name that
  // BuildLayouts lists.
  return WriteRow(*FindWriterLayout(QString::fromLatin1(member)), values, table);
}

}  // namespace

// For example, RowValues({"A", "B", "C"}) yields four elements, with column 1 at index 1.
QStringList RowValues(QStringList columns) {
  columns.prepend(QString());
  return columns;
}

QList<Money> AmountValues(QList<Money> columns) {
  columns.prepend(Money());
  return columns;
}

const std::vector<WriterLayout>& WriterLayouts() {
  // Built on the first call and never changed afterwards, so the pointers FindWriterLayout returns
  // into it stay valid for the program's lifetime.
  static const std::vector<WriterLayout> layouts = BuildLayouts();
  return layouts;
}

const WriterLayout* FindWriterLayout(const QString& member) {
  for (const auto& l : WriterLayouts())
    if (l.member == member) return &l;
  return nullptr;
}

namespace {

QVariantList RowParams(const WriterLayout& layout, const QStringList& values, const schema::Table& t) {
  const int n = layout.columnCount();
  // At least n + 1 values are required because index 0 is skipped. Elements beyond n are never
  // read.
  if (values.size() < n + 1) throw Failure(kSubscriptOutOfRange, QStringLiteral("下标越界"));
  QVariantList params;
  params.reserve(n);
  // For WriteTukikanTable, value 4 is converted as N against T_TUKIKAN's fourth column, KRTOTAL,
  // an amount.
  for (int c = 1; c <= n; ++c) params << Convert(layout.kinds[c - 1], values[c], t.columns[c - 1].kind);
  return params;
}

}  // namespace

Result WriteRow(const WriterLayout& layout, const QStringList& values, const QString& table) {
  return Insert(layout, table, [&](const schema::Table& t) { return RowParams(layout, values, t); });
}

Result CheckRow(const WriterLayout& layout, const QStringList& values, const QString& table) {
  try {
    (void)RowParams(layout, values, ServedTable(layout, table));
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, layout.member);
  }
}

Result WriteAmountRow(const WriterLayout& layout, const QList<Money>& amounts, const QString& table) {
  return Insert(layout, table, [&](const schema::Table&) {
    const int n = layout.columnCount();
    if (amounts.size() < n + 1) throw Failure(kSubscriptOutOfRange, QStringLiteral("下标越界"));
    // Only a layout made up entirely of A columns may write amounts. Any other layout is refused
    // before binding.
    for (ValueKind k : layout.kinds)
      if (k != ValueKind::A) throw Failure(kTypeMismatch, QStringLiteral("类型不匹配"));
    QVariantList params;
    params.reserve(n);
    // Amounts are bound without conversion, whatever the schema column's kind.
    for (int c = 1; c <= n; ++c) params << db::Bind(amounts[c]);
    return params;
  });
}

// Each wrapper passes its own name, which selects both the layout and the name shown in the error
// box.
Result WriteCompanyTable(const QStringList& v, const QString& t) { return WriteNamed("WriteCompanyTable", v, t); }
Result WriteKisyuzanTable(const QStringList& v, const QString& t) { return WriteNamed("WriteKisyuzanTable", v, t); }
Result WriteKanjoTable(const QStringList& v, const QString& t) { return WriteNamed("WriteKanjoTable", v, t); }
Result WriteBKanjoTable(const QStringList& v, const QString& t) { return WriteNamed("WriteBKanjoTable", v, t); }
Result WriteHojoKamokuTable(const QStringList& v, const QString& t) { return WriteNamed("WriteHojoKamokuTable", v, t); }
Result WriteDayInputTable(const QStringList& v, const QString& t) { return WriteNamed("WriteDayInputTable", v, t); }
Result WritePrintKomokuTable(const QStringList& v, const QString& t) { return WriteNamed("WritePrintKomokuTable", v, t); }
Result WriteSiwakeTable(const QStringList& v, const QString& t) { return WriteNamed("WriteSiwakeTable", v, t); }
Result WriteTotalMeisaiTable(const QStringList& v, const QString& t) { return WriteNamed("WriteTotalMeisaiTable", v, t); }
// A silent writer returns only ok(). A duplicate key gives false, while other failures throw out
// of Insert.
bool WriteTukihojoTable(const QStringList& v, const QString& t) { return WriteNamed("WriteTukihojoTable", v, t).ok(); }
bool WriteTukikanTable(const QStringList& v, const QString& t) { return WriteNamed("WriteTukikanTable", v, t).ok(); }
Result WriteSiMeisaiTable(const QStringList& v, const QString& t) { return WriteNamed("WriteSiMeisaiTable", v, t); }
Result WriteSiallOutTable(const QStringList& v, const QString& t) { return WriteNamed("WriteSiallOutTable", v, t); }
Result WriteSkanmtOutTable(const QStringList& v, const QString& t) { return WriteNamed("WriteSkanmtOutTable", v, t); }
Result WriteSkansubmtOutTable(const QStringList& v, const QString& t) { return WriteNamed("WriteSkansubmtOutTable", v, t); }
Result WriteSiPatternTable(const QStringList& v, const QString& t) { return WriteNamed("WriteSiPatternTable", v, t); }
Result WriteTekiyoTable(const QStringList& v, const QString& t) { return WriteNamed("WriteTekiyoTable", v, t); }
Result WriteTukisimeTable(const QStringList& v, const QString& t) { return WriteNamed("WriteTukisimeTable", v, t); }
bool WriteDayToranTable(const QStringList& v, const QString& t) { return WriteNamed("WriteDayToranTable", v, t).ok(); }
Result WriteBKesansyoTable(const QStringList& v, const QString& t) { return WriteNamed("WriteBKesansyoTable", v, t); }

Result WriteKesansyoTable(const QList<Money>& amounts, const QString& table) {
  // The only amount layout, A1-88, which serves P_KESANSYO_S and P_KESANSYO_E.
  return WriteAmountRow(*FindWriterLayout(QStringLiteral("WriteKesansyoTable")), amounts, table);
}

}  // namespace quilbo::ledger
