#include "books/statement_lines.h"

#include <QVariantList>

#include "ledger/row_writers.h"
#include "platform/db/connection.h"

namespace quilbo::books {


namespace {

db::Connection& Db() { return db::DbConnection(); }

const LineTable M = LineTable::Detail;
const LineTable T1 = LineTable::Summary;

// The line program. The minus lines of steps 2, 3, 6, 7 and 9 (closing
// inventories, returns and transfers out) are debit-side accounts, like the
// section they belong to, that usually hold a credit: they are added with
// their sign, so that a credit lowers the cost and a debit raises it. Every
// other minus set (sales reductions, the summaries, taxes, distributions)
// lies on the other side of its target and is subtracted with its sign.
const std::vector<LineStep> kProgram = {
    {T1, M, "192", LineSet::list({"180", "181", "182", "183", "184", "185", "190", "191"}), LineSet::range("186", "189"), false, false},
    {M, M, "202", LineSet::range("195", "198"), LineSet::range("199", "201"), false, true},
    {T1, M, "204", LineSet::range("202", "202"), LineSet::range("203", "203"), false, true},
    {T1, T1, "241", LineSet::list({"204", "214", "238", "240"}), LineSet::none(), false, false},
    {T1, T1, "245", LineSet::range("241", "241"), LineSet::none(), false, false},
    {T1, M, "245", LineSet::range("242", "243"), LineSet::range("244", "244"), true, true},
    {M, M, "258", LineSet::range("246", "253"), LineSet::range("254", "257"), false, true},
    {M, T1, "258", LineSet::range("245", "245"), LineSet::none(), true, false},
    {T1, M, "260", LineSet::range("258", "258"), LineSet::range("259", "259"), false, true},
    {T1, T1, "261", LineSet::range("192", "192"), LineSet::range("260", "260"), false, false},
    {T1, T1, "311", LineSet::range("261", "261"), LineSet::range("310", "310"), false, false},
    {T1, T1, "330", LineSet::list({"311", "321"}), LineSet::range("329", "329"), false, false},
    {T1, T1, "346", LineSet::list({"330", "341"}), LineSet::range("345", "345"), false, false},
    {T1, T1, "348", LineSet::range("346", "346"), LineSet::none(), false, false},
    {T1, M, "348", LineSet::none(), LineSet::range("347", "347"), true, false},
    {T1, T1, "353", LineSet::range("348", "348"), LineSet::none(), false, false},
    {T1, M, "353", LineSet::list({"171", "349", "350"}), LineSet::list({"351", "352", "355", "356"}), true, false},
};

// The balances of a set of lines: MAEKURI and ZAN summed (Null as 0).
struct Balances {
  Money maekuri, zan;
};

// The condition selecting a set's lines; empty for an empty set.
QString SetCondition(const LineSet& set, QVariantList& params) {
  // A range binds its first two codes for BETWEEN. A list binds one mark per code: {"311", "321"}
  // gives "KOCODE IN (?, ?)" with 311 and 321.
  if (set.kind == LineSet::Empty || set.codes.isEmpty()) return {};
  if (set.kind == LineSet::Range) {
    params << set.codes.value(0) << set.codes.value(1);
    return QStringLiteral("KOCODE BETWEEN ? AND ?");
  }
  QStringList marks;
  for (const QString& code : set.codes) {
    marks << QStringLiteral("?");
    params << code;
  }
  return QStringLiteral("KOCODE IN (%1)").arg(marks.join(u", "));
}

// Both sets' balances from the source table in one read.
std::pair<Balances, Balances> Sums(LineTable source, const LineSet& plusSet, const LineSet& minusSet) {
  QVariantList plusParams, minusParams;
  const QString plus = SetCondition(plusSet, plusParams);
  const QString minus = SetCondition(minusSet, minusParams);
  // With both sets empty there is nothing to read, and all four balances are zero.
  if (plus.isEmpty() && minus.isEmpty()) return {};
  // An empty set becomes a literal 0 column, so the four result columns keep their positions.
  auto sum = [](const QString& condition, const char* column) {
    return condition.isEmpty() ? QStringLiteral("0")
                               : QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(condition, QLatin1String(column));
  };
  // The conditions' parameters are bound once per use, in the order used.
  QVariantList bound;
  // Each condition appears twice in the query, once for MAEKURI and once for ZAN. Ranges 195–198
  // and 199–201 therefore bind 195, 198, 195, 198, 199, 201, 199, 201.
  bound << plusParams << plusParams << minusParams << minusParams;
  db::Reader r = Db().read(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                               .arg(sum(plus, "MAEKURI"), sum(plus, "ZAN"), sum(minus, "MAEKURI"), sum(minus, "ZAN"),
                                    TableName(source)),
                           bound);
  std::pair<Balances, Balances> out;
  if (r.next()) out = {{r.money(0), r.money(1)}, {r.money(2), r.money(3)}};
  return out;
}

Money Size(Money m) { return m < Money() ? -m : m; }

struct Line {
  bool found = false;
  Money maekuri, kr, ks, zan;
};

}  // namespace

QString TableName(LineTable t) {
  return t == LineTable::Detail ? QStringLiteral("T_TOTAL_MEISAI") : QStringLiteral("T_TOTAL1");
}

// Only existing rows are changed; a code without a row changes nothing, which is why targets are
// inserted first.
void WriteAmounts(LineTable table, const QString& code, Money maekuri, Money kr, Money ks, Money zan) {
  Db().exec(QStringLiteral("UPDATE %1 SET MAEKURI = ?, KRTOTAL = ?, KSTOTAL = ?, ZAN = ? WHERE KOCODE = ?")
                .arg(TableName(table)),
            {db::Bind(maekuri), db::Bind(kr), db::Bind(ks), db::Bind(zan), code});
}

const std::vector<LineStep>& LineProgram() { return kProgram; }

// A rise goes to the account's own side and a fall, as a positive amount, to the other. Debit side
// from 100 to 130: kr 30, ks 0. Credit side from 100 to 70: change -30, so kr 30, ks 0.
void MonthFigureFromBalances(bool creditSide, Money maekuri, Money zan, Money& kr, Money& ks) {
  const Money change = zan - maekuri;
  Money own = change, other;
  if (change < Money()) {
    own = Money();
    other = -change;
  }
  kr = creditSide ? other : own;
  ks = creditSide ? own : other;
}

// Signs are dropped, then the difference goes to the larger side. kr 50 and ks 80 become 0 and 30;
// equal sizes leave both 0.
void NetOntoOneSide(Money& kr, Money& ks) {
  const Money a = Size(kr), b = Size(ks);
  if (a < b) {
    kr = Money();
    ks = b - a;
  } else {
    kr = a - b;
    ks = Money();
  }
}

namespace {

// The target of a step: its chart side and its amounts, inserted with zero
// amounts when the table has no line with that code. found is false when the
// chart does not hold the code.
struct Target {
  bool found = false;
  bool creditSide = false;
  Line line;
};

// One read returns the chart row together with whether the table already holds the code and that
// line's MAEKURI and ZAN.
Target ReadTarget(const QString& cid, LineTable table, const QString& code, bool bracketed) {
  Target t;
  QStringList values;
  {
    db::Reader r = Db().read(
        QStringLiteral("SELECT k.TAIKBN, k.KMCODE, k.PCODE1, k.PCODE2, k.PCODE3, k.KAIPAGE, k.KANNAME, "
                       "(SELECT COUNT(*) FROM %1 l WHERE l.KOCODE = k.KOCODE), "
                       "(SELECT l.MAEKURI FROM %1 l WHERE l.KOCODE = k.KOCODE LIMIT 1), "
                       "(SELECT l.ZAN FROM %1 l WHERE l.KOCODE = k.KOCODE LIMIT 1) "
                       "FROM T_KANJO k WHERE k.KOCODE = ?")
            .arg(TableName(table)),
        {code});
    // A code missing from the chart returns found false and inserts nothing.
    if (!r.next()) return t;
    t.found = true;
    // TAIKBN "0" marks a debit-side account; any other value counts as credit side.
    t.creditSide = r.text(0) != u"0";
    // An existing line is left untouched. Its month figures are not read, so line.kr and line.ks
    // stay zero.
    if (r.integer(7) > 0) {
      t.line.found = true;
      t.line.maekuri = r.money(8);
      t.line.zan = r.money(9);
      return t;
    }
    // Only the bracketed form trims the chart name.
    const QString name = bracketed ? QStringLiteral("【%1】").arg(r.text(6).trimmed()) : r.text(6);
    // Row order: cid, code, the chart's KMCODE, PCODE1 to PCODE3, KAIPAGE, the name and four zero
    // amounts, matching the zero line returned.
    values = {cid,       code, r.text(1),           r.text(2),           r.text(3),           r.text(4),
              r.text(5), name, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
  }
  if (Result r = ledger::WriteTotalMeisaiTable(ledger::RowValues(values), TableName(table)); !r)
    throw Failure::reported(std::move(r));  // the row writer's box
  return t;
}

}  // namespace

// True when the chart holds the code, in which case the line exists afterwards. A failed insert
// throws Failure, so callers must catch it.
bool EnsureLine(const QString& cid, LineTable table, const QString& code, bool bracketed) {
  return ReadTarget(cid, table, code, bracketed).found;
}

Result ksum_sonekikesansyo(const QString& cid, const LineStep& step) {
  try {
    // A target the chart does not hold has no place on the statement.
    const Target target = ReadTarget(cid, step.write, step.target, false);
    if (!target.found) return Result();
    const auto [plus, minus] = Sums(step.source, step.plus, step.minus);
    // With plus 500 and minus -80: with its sign this gives 420, subtracted it gives 580.
    Money maekuri = step.minusWithSign ? plus.maekuri + minus.maekuri : plus.maekuri - minus.maekuri;
    Money zan = step.minusWithSign ? plus.zan + minus.zan : plus.zan - minus.zan;
    // Adding keeps what an earlier step wrote to the same target.
    if (step.add) {
      maekuri += target.line.maekuri;
      zan += target.line.zan;
    }
    Money kr, ks;
    // The month figures come from the combined balances, not from summing the sources' own
    // figures.
    MonthFigureFromBalances(target.creditSide, maekuri, zan, kr, ks);
    WriteAmounts(step.write, step.target, maekuri, kr, ks, zan);
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("ksum_sonekikesansyo"));
  }
}

// Both profit lines are summed together. No such line in T_TOTAL_MEISAI leaves T_TOTAL1 unchanged.
Result ksum_taisyakutaisyohyo(const QString& cid) {
  try {
    Line profit;
    {
      db::Reader r = Db().read(QStringLiteral("SELECT COUNT(*), SUM(MAEKURI), SUM(KRTOTAL), SUM(KSTOTAL), SUM(ZAN) "
                                              "FROM T_TOTAL_MEISAI WHERE KOCODE IN ('348', '999')"));
      if (r.next() && r.integer(0) > 0) profit = {true, r.money(1), r.money(2), r.money(3), r.money(4)};
    }
    if (!profit.found) return Result();
    for (const QString& code : {QStringLiteral("174"), QStringLiteral("175"), QStringLiteral("176")}) {
      // A newly inserted line gets the bracketed chart name. A code missing from the chart is
      // skipped.
      if (!EnsureLine(cid, T1, code, true)) continue;
      // The amounts are added, so every call raises each of the three lines by the same profit
      // again.
      Db().exec(QStringLiteral("UPDATE T_TOTAL1 SET MAEKURI = MAEKURI + ?, KRTOTAL = KRTOTAL + ?, "
                               "KSTOTAL = KSTOTAL + ?, ZAN = ZAN + ? WHERE KOCODE = ?"),
                {db::Bind(profit.maekuri), db::Bind(profit.kr), db::Bind(profit.ks), db::Bind(profit.zan), code});
    }
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("ksum_taisyakutaisyohyo"));
  }
}

Result ksum_main(const QString& cid, const QString& reportName) {
  if (reportName == u"借贷对照表") return ksum_taisyakutaisyohyo(cid);
  // Any name other than the two known ones runs only the first kCostSteps steps.
  const int steps = reportName == u"损益报表" ? static_cast<int>(kProgram.size()) : kCostSteps;
  for (int i = 0; i < steps; ++i)
    if (Result r = ksum_sonekikesansyo(cid, kProgram[static_cast<size_t>(i)]); !r) return r;
  return Result();
}

Result update_data() {
  try {
    struct Pair {
      QString code;
      Money kr, ks;
    };
    std::vector<Pair> lines;
    {
      // All nine lines are read before any is written. Codes absent from T_TOTAL1 are not updated.
      db::Reader r = Db().read(QStringLiteral(
          "SELECT KOCODE, KRTOTAL, KSTOTAL FROM T_TOTAL1 WHERE KOCODE IN "
          "('192', '245', '260', '261', '311', '330', '346', '348', '353')"));
      while (r.next()) lines.push_back({r.text(0), r.money(1), r.money(2)});
    }
    for (Pair& p : lines) {
      // After netting, at most one of the two figures is non-zero.
      NetOntoOneSide(p.kr, p.ks);
      Db().exec(QStringLiteral("UPDATE T_TOTAL1 SET KRTOTAL = ?, KSTOTAL = ? WHERE KOCODE = ?"),
                {db::Bind(p.kr), db::Bind(p.ks), p.code});
    }
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("update_data"));
  }
}

}  // namespace quilbo::books
