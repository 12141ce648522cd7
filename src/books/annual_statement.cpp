/*
 * Computes the annual profit statement and balance sheet as vectors of 88 amounts, from the month
 * totals in T_TUKIKAN joined to the chart in T_KANJO. It writes them as the two rows of
 * P_KESANSYO_S and P_KESANSYO_E. Each vector is filled by walking a rule table in order: searches
 * add account balances at one month, and formulas combine amounts already computed.
 * BuildAnnualStatement reads the year from the books record copy and builds the month totals with
 * msum_main. It then writes either a zero column and the year-end profit vector, the zero column
 * replaced by a stored previous-year vector when one exists, or the opening and year-end balance
 * columns. All of this runs in one transaction that commits only when every step succeeds.
 */
#include "books/annual_statement.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>
#include <vector>

#include "ledger/books_record.h"
#include "ledger/monthly_totals.h"
#include "ledger/row_writers.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

namespace quilbo::books {


namespace {

db::Connection& Db() { return db::DbConnection(); }

// Amount numbers run from 1 to 88 and are stored at index number minus one.
constexpr int kAmounts = 88;

// One rule of a vector: a search adds (or, with sign -1, subtracts) the
// balance of the accounts ("180-185,190" : ranges and single codes) to the
// amount; a formula sets the amount to a signed sum of amounts ("+5-6-8").
struct Rule {
  int kin;
  enum Kind { Search, Formula } kind;
  const char* text;
  // Only a search uses sign; a formula carries its signs in its text.
  int sign = 1;
};

Rule S(int kin, const char* accounts, int sign = 1) { return {kin, Rule::Search, accounts, sign}; }
Rule F(int kin, const char* terms) { return {kin, Rule::Formula, terms}; }

// 年企02表, in the order the amounts are computed.
const std::vector<Rule>& ProfitRules() {
  // Order matters: a formula reads the amounts earlier rules left, and any amount no rule sets
  // adds zero to its sum. Searches with the same number add up, so 16 sums five ranges and 18 is
  // 283 less 314.
  static const std::vector<Rule> rules = {
      S(1, "180-185,190,191,320"), S(4, "186-187"), F(5, "+1-4"), S(8, "347"), F(14, "+5-6-8-9-10+11+12+13"),
      S(16, "195,196,199,239,242,244,259"), S(16, "203-213"), S(16, "215-226"), S(16, "229-237"),
      S(16, "246-255"), S(17, "263-282"), S(17, "284-300"), S(17, "302-309"), S(18, "283"), S(18, "314", -1),
      F(20, "+14+15-16-17-18-19"), S(26, "333"), S(27, "315"), S(28, "316"), S(29, "317"),
      F(25, "+26+27+28+29"), S(30, "334,340"), S(33, "343"), S(34, "344"), S(35, "324"), S(36, "327"),
      F(32, "+33+34+35+36"), S(37, "223,328"), F(39, "+20+21+22+23+25+30-32-37"), S(40, "301"),
      F(43, "+39-40-41+42"), S(44, "171"), F(47, "+43+44+45+46"), S(48, "355"), S(49, "356"), S(56, "349"),
      F(57, "+47-48-49-50-51-52-53-54-55-56"), S(58, "351"), S(59, "352"), F(63, "+57-58-59-60-61-62"),
  };
  return rules;
}

// 年企01表, in the order the amounts are computed.
const std::vector<Rule>& BalanceRules() {
  static const std::vector<Rule> rules = {
      S(1, "004-005"), S(1, "009-026"), S(2, "056"), S(3, "030"), S(4, "040"), S(5, "041"), S(6, "034"),
      S(7, "035"), S(8, "054,055"), S(9, "095"), S(10, "057"), S(11, "060,061"), S(12, "045-051"), S(15, "058"),
      S(16, "042"), S(17, "092"), S(18, "039,059"), F(19, "+1+2+3+4+5+6+7+8+9+10+11+12+15+16+17+18"),
      S(21, "093"), S(22, "094"), F(20, "+21+22"), S(23, "097"), F(24, "+20+23"), S(25, "070-079"),
      S(26, "081"), F(27, "+25-26"), S(28, "098"), F(29, "+27-28"), S(31, "080"), S(33, "101"),
      F(34, "+29+30+31+32+33"), S(35, "084-087"), S(36, "086"), S(37, "096,105,106"), S(38, "105"),
      S(39, "106"), S(40, "100"), S(41, "107"), F(42, "+35+37+40"), S(43, "111"), F(44, "+19+24+34+42+43"),
      S(45, "124"), S(46, "116"), S(47, "120"), S(48, "130"), S(49, "139"), S(50, "134"), S(51, "136"),
      S(52, "138"), S(53, "137"), S(54, "132"), S(55, "128"), S(56, "129"), S(57, "133"), S(58, "131"),
      S(59, "121"), S(60, "125"), F(61, "+45+46+47+48+49+50+51+52+53+54+55+56+57+58+59+60"), S(62, "144"),
      S(65, "150"), S(66, "145"), F(68, "+62+63+64+65+66"), S(69, "140"), F(70, "+61+68+69"), S(77, "164"),
      S(78, "165"), S(79, "155"), F(72, "+73+74+75+78+79"), S(80, "158"), S(81, "159,162,170"), S(82, "356"),
      S(83, "141"), S(84, "353"), F(86, "+72+80+81+83+84+85"), F(88, "+70+71+86"),
  };
  return rules;
}

// The account condition of a search, with its codes bound.
QString Condition(const QString& accounts, QVariantList& params) {
  // Example: "180-185,190" gives "(k.KOCODE BETWEEN ? AND ? OR k.KOCODE = ?)" and appends 180, 185
  // and 190 to params.
  QStringList parts;
  for (const QString& item : accounts.split(QLatin1Char(','))) {
    const QStringList ends = item.split(QLatin1Char('-'));
    if (ends.size() == 2) {
      parts << QStringLiteral("k.KOCODE BETWEEN ? AND ?");
      params << ends[0] << ends[1];
    } else {
      parts << QStringLiteral("k.KOCODE = ?");
      params << item;
    }
  }
  // The parentheses keep the OR terms from binding with the ANDs of the query.
  return QStringLiteral("(%1)").arg(parts.join(u" OR "));
}

// search_table: B(accounts) at the month, the own-side cumulative balance.
Money Balance(const QString& cid, const QString& accounts, const QString& ym) {
  // cid and ym come first, matching the first two placeholders; Condition appends the account
  // codes after them.
  QVariantList params{cid, ym};
  const QString condition = Condition(accounts, params);
  db::Reader r = Db().read(
      QStringLiteral("SELECT SUM(CASE WHEN k.TAIKBN = '0' THEN t.KRRUI - t.KSRUI ELSE t.KSRUI - t.KRRUI END) "
                     "FROM T_TUKIKAN t JOIN T_KANJO k ON k.KOCODE = t.KANKOCODE "
                     "WHERE t.CID = ? AND t.DATEYM = ? AND %1")
          .arg(condition),
      params);
  return r.next() ? r.money(0) : Money();
}

void Apply(const QString& cid, const Rule& rule, AmountVector& v, const QString& ym) {
  Money& amount = v[rule.kin - 1];
  if (rule.kind == Rule::Search) {
    const Money b = Balance(cid, QString::fromLatin1(rule.text), ym);
    // A search adds to what is already there, which is why each vector must start at zero.
    amount += rule.sign < 0 ? -b : b;
    return;
  }
  // A formula replaces the amount. Each term is a sign followed by digits, and any sign other than
  // '-' adds. Example "+1-4": i=0 reads '+' and adds v[0], then i=2 reads '-' and subtracts v[3].
  Money sum;
  const QString terms = QString::fromLatin1(rule.text);
  int i = 0;
  while (i < terms.size()) {
    const bool minus = terms[i] == u'-';
    int j = i + 1;
    while (j < terms.size() && terms[j].isDigit()) ++j;
    const Money term = v[terms.mid(i + 1, j - i - 1).toInt() - 1];
    sum += minus ? -term : term;
    i = j;
  }
  amount = sum;
}

AmountVector Zeros() { return AmountVector(kAmounts, Money()); }

// Both tables rewritten: first emptied, then the two rows.
Result WriteColumns(const AmountVector& s, const AmountVector& e) {
  // Both tables are emptied so they hold only the rows written here; if the first write fails, the
  // second is not attempted.
  Db().exec(QStringLiteral("DELETE FROM P_KESANSYO_S"));
  Db().exec(QStringLiteral("DELETE FROM P_KESANSYO_E"));
  if (Result r = ledger::WriteKesansyoTable(ledger::AmountValues(s), QStringLiteral("P_KESANSYO_S")); !r) return r;
  return ledger::WriteKesansyoTable(ledger::AmountValues(e), QStringLiteral("P_KESANSYO_E"));
}

struct Year {
  QString start;    // KISYU 'yyyy/mm/dd'
  QString firstYM;  // its month
  QString endYM;    // KIMATU's month
  // The month key 'yyyy/00' of the first month's year, e.g. '2009/04' gives '2009/00'; the balance
  // sheet's start column is searched at it.
  QString openYM() const { return firstYM.left(4) + QStringLiteral("/00"); }
};

Year ReadYear() {
  const ledger::BooksRecordCopy copy = ledger::ReadBooksRecordCopy();
  Year y;
  if (copy.found) {
    y.start = copy.kisyu.trimmed();
    y.firstYM = y.start.left(7);
    y.endYM = copy.kimatu.trimmed().left(7);
  }
  return y;
}

// The previous year's column: the set's stored vector of the year that ended
// the day before this one started, and only that one.
void PreviousYear(const QString& cid, const Year& y) {
  const auto start = dates::FromText(y.start);
  if (!start) return;
  // Example: a year starting 2009/04/01 looks for a stored vector dated 2009/03/31.
  const QString previousEnd = dates::ToText(start->addDays(-1));
  // Without such a vector, P_KESANSYO_S keeps the zeros set_hyouji_table wrote.
  if (Db().scalar(QStringLiteral("SELECT COUNT(*) FROM P_KESANSYO WHERE CID = ? AND DATEYMD = ?"), {cid, previousEnd})
          .toLongLong() == 0)
    return;
  QStringList columns;
  // Only KIN1 to KIN64 are copied; the profit vector's last rule-set amount is 64.
  for (int i = 1; i <= 64; ++i) columns << QStringLiteral("KIN%1").arg(i);
  const QString list = columns.join(u", ");
  Db().exec(QStringLiteral("DELETE FROM P_KESANSYO_S"));
  // Ordering by rowid with LIMIT 1 takes the earliest stored row when several share that date.
  Db().exec(QStringLiteral("INSERT INTO P_KESANSYO_S (%1) SELECT %1 FROM P_KESANSYO WHERE CID = ? AND DATEYMD = ? "
                           "ORDER BY rowid LIMIT 1")
                .arg(list),
            {cid, previousEnd});
}

}  // namespace

AmountVector ProfitVector(const QString& cid, const QString& ym) {
  AmountVector v = Zeros();
  for (const Rule& rule : ProfitRules()) Apply(cid, rule, v, ym);
  // Amount 64 is a loss as a positive number: a v[62] of -500 gives a v[63] of 500, and a profit
  // or zero gives zero.
  v[63] = v[62] < Money() ? -v[62] : Money();
  return v;
}

std::pair<AmountVector, AmountVector> BalanceSheetVectors(const QString& cid, const QString& openYM,
                                                          const QString& endYM) {
  AmountVector s = Zeros(), e = Zeros();
  for (const Rule& rule : BalanceRules()) {
    Apply(cid, rule, s, openYM);
    Apply(cid, rule, e, endYM);
    // This runs right after rule 84 and before formula 86 reads it, so 86 and 88 include the
    // movement; only the end column gets it. Example: 171 at 1,000 in openYM and 1,600 in endYM
    // adds 600 to e[83].
    if (rule.kin == 84) {
      // What the year booked to the opening undistributed profit 171.
      const Money moved = Balance(cid, QStringLiteral("171"), endYM) - Balance(cid, QStringLiteral("171"), openYM);
      e[83] += moved;
    }
  }
  return {s, e};
}

Result set_hyouji_table(const QString& cid, const QString& ym) {
  AmountVector v;
  try {
    v = ProfitVector(cid, ym);
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("search_table"));
  }
  try {
    // The start column is all zero, and the year-end profit vector is the end column.
    return WriteColumns(Zeros(), v);
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("set_hyouji_table"));
  }
}

Result BuildAnnualStatement(const QString& cid, AnnualKind kind, AnnualBuild& built) {
  // Failed is set first, so every return other than the totals failure and success reports it.
  built = AnnualBuild::Failed;
  try {
    db::Transaction t(Db());
    const Year y = ReadYear();
    // The fiscal months' totals are built first, so the searches read current T_TUKIKAN rows.
    if (Result r = ledger::msum_main(cid, y.firstYM, y.endYM); !r) {
      built = AnnualBuild::TotalsFailed;
      return r;
    }
    if (kind == AnnualKind::ProfitStatement) {
      if (Result r = set_hyouji_table(cid, y.endYM); !r) return r;
      // This must follow set_hyouji_table, which empties P_KESANSYO_S and writes zeros there; this
      // call then replaces that row with the previous year's.
      PreviousYear(cid, y);
    } else {
      std::pair<AmountVector, AmountVector> columns;
      try {
        columns = BalanceSheetVectors(cid, y.openYM(), y.endYM);
      } catch (const Failure& e) {
        return Result::error(e, QStringLiteral("search_table2"));
      }
      if (Result r = WriteColumns(columns.first, columns.second); !r) return r;
    }
    t.commit();
    built = AnnualBuild::Built;
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("print_data"));
  }
}

QString ReportName(AnnualKind kind) {
  return kind == AnnualKind::ProfitStatement ? QStringLiteral("R_LIRUN") : QStringLiteral("R_ZICHAN");
}

QString StatementTitle(AnnualKind kind) {
  return kind == AnnualKind::ProfitStatement ? QStringLiteral("利润及利润分配表") : QStringLiteral("资产负债表");
}

}  // namespace quilbo::books
