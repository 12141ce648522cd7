// The master chart of accounts (MT_KANJO) and the preset sets (T_COMP_MAIN)
// shipped in the database file, checked against what the ledger engine, the
// day sheet, the monthly and annual statements and the year-end rely on.
// The statement rules below are transcribed from the statements themselves;
// the tests evaluate them over the chart, so a misplaced account shows up as
// an account counted twice, not at all, or on the wrong side.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <QString>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/test_database.h"

using quilbo::testing::TestDatabase;

// It is declared in Qt's namespace so that GoogleTest finds it next to QString and prints failing
// values as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Converts to std::string so values compare with string literals and stream into failure messages.
std::string S(const QString& s) { return s.toStdString(); }

// Holds one MT_KANJO row as text, with fields in the order of the query in SetUpTestSuite. kind
// holds SYORIKBN (0 posting, 1 summary, 2 classification node), and side holds TAIKBN, where 0 is
// the debit side.
struct Row {
  QString code, km, name, kind, side, to, node, hojoset, hosetno, use;
  QString pcode1, pcode2, pcode3, page, aicode, daibun, kisyumkbn;
  qint64 jun = 0, opening = 0;
  bool posting() const { return kind == u"0"; }
  bool summary() const { return kind == u"1"; }
  bool isNode() const { return kind == u"2"; }
  bool inUse() const { return use == u"Y"; }
  bool debit() const { return side == u"0"; }
  // An account the user can book on: in use and carrying an account code.
  bool bookable() const { return posting() && inUse() && !km.isEmpty(); }
  // Codes are compared as text; for three-digit codes this matches numeric order, so 001 to 176
  // count as balance-sheet rows.
  bool balanceSheet() const { return code < u"177"; }
};

// Holds one T_COMP_MAIN row in query order: CID, COMPANY, KISYU, KIMATU, GKBN, and AICODE kept as
// cash.
struct PresetSet {
  QString id, name, start, end, kind, cash;
};

// ---------------------------------------------------------------- statements
// A set of codes: ranges, both ends included; a single code is a range of one
// and is named individually, so it must exist.
struct Span {
  const char* lo;
  const char* hi;
};
using Lines = std::vector<Span>;
Span C(const char* code) { return {code, code}; }
// True when the code lies in any span, by text comparison; an empty list holds nothing.
bool In(const Lines& lines, const QString& code) {
  for (const Span& s : lines)
    if (code >= QLatin1String(s.lo) && code <= QLatin1String(s.hi)) return true;
  return false;
}

// The line program of the monthly statements: target = plus - minus, read
// from and written to the detail lines (M, posting accounts) or the summary
// lines (T, summary accounts).
struct Step {
  // Each of write and source is 'M' for the detail lines or 'T' for the summary lines.
  char write, source;
  const char* target;
  Lines plus, minus;
};
// Targets 245, 258, 348 and 353 each appear in two steps, one reading summary lines and one
// reading detail lines. The tests check every step on its own and never depend on their order.
const std::vector<Step> kLineProgram = {
    {'T', 'M', "192", {C("180"), C("181"), C("182"), C("183"), C("184"), C("185"), C("190"), C("191")}, {{"186", "189"}}},
    {'M', 'M', "202", {{"195", "198"}}, {{"199", "201"}}},
    {'T', 'M', "204", {C("202")}, {C("203")}},
    {'T', 'T', "241", {C("204"), C("214"), C("238"), C("240")}, {}},
    {'T', 'T', "245", {C("241")}, {}},
    {'T', 'M', "245", {{"242", "243"}}, {C("244")}},
    {'M', 'M', "258", {{"246", "253"}}, {{"254", "257"}}},
    {'M', 'T', "258", {C("245")}, {}},
    {'T', 'M', "260", {C("258")}, {C("259")}},
    {'T', 'T', "261", {C("192")}, {C("260")}},
    {'T', 'T', "311", {C("261")}, {C("310")}},
    {'T', 'T', "330", {C("311"), C("321")}, {C("329")}},
    {'T', 'T', "346", {C("330"), C("341")}, {C("345")}},
    {'T', 'T', "348", {C("346")}, {}},
    {'T', 'M', "348", {}, {C("347")}},
    {'T', 'T', "353", {C("348")}, {}},
    {'T', 'M', "353", {C("171"), C("349"), C("350")}, {C("351"), C("352"), C("355"), C("356")}},
};
// Blank lines placed at a code's print position.
const char* const kBalanceSpacers[] = {"028", "067", "068", "082", "090", "102", "103", "113", "152", "174", "175", "176"};
// These are only checked for existence below.
const char* const kProfitSpacers[] = {"178", "192", "193", "245", "260", "261", "310", "311", "312",
                                      "321", "329", "330", "341", "345", "346", "348", "353"};

// Targets are computed lines, and the kind checks on the codes a step reads skip them.
bool IsTarget(const QString& code) {
  for (const Step& s : kLineProgram)
    if (code == QLatin1String(s.target)) return true;
  return false;
}

// Annual statements: amount KIN<n> = B(search) + sum of sign * KIN<term>.
struct Term {
  int kin, sign;
};
struct Rule {
  int kin;
  Lines search;
  std::vector<Term> terms;
};
std::vector<Term> Sum(std::initializer_list<int> kins) {
  std::vector<Term> t;
  for (int k : kins) t.push_back({k, 1});
  return t;
}
// Both ends are included, so Sum(26, 29) gives +26, +27, +28 and +29.
std::vector<Term> Sum(int from, int to) {
  std::vector<Term> t;
  for (int k = from; k <= to; ++k) t.push_back({k, 1});
  return t;
}
// Gives the first amount less a range: FirstLess(47, 48, 56) gives +47 and -48 through -56.
std::vector<Term> FirstLess(int first, int from, int to) {
  std::vector<Term> t = {{first, 1}};
  for (int k = from; k <= to; ++k) t.push_back({k, -1});
  return t;
}

// Annual balance sheet, both columns.
const std::vector<Rule> kBalanceSheet = {
    {1, {{"004", "005"}, {"009", "026"}}, {}}, {2, {C("056")}, {}}, {3, {C("030")}, {}}, {4, {C("040")}, {}},
    {5, {C("041")}, {}}, {6, {C("034")}, {}}, {7, {C("035")}, {}}, {8, {C("054"), C("055")}, {}},
    {9, {C("095")}, {}}, {10, {C("057")}, {}}, {11, {C("060"), C("061")}, {}}, {12, {{"045", "051"}}, {}},
    {15, {C("058")}, {}}, {16, {C("042")}, {}}, {17, {C("092")}, {}}, {18, {C("039"), C("059")}, {}},
    {19, {}, Sum({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18})},
    {21, {C("093")}, {}}, {22, {C("094")}, {}}, {20, {}, Sum({21, 22})}, {23, {C("097")}, {}},
    {24, {}, Sum({20, 23})}, {25, {{"070", "079"}}, {}}, {26, {C("081")}, {}}, {27, {}, {{25, 1}, {26, -1}}},
    {28, {C("098")}, {}}, {29, {}, {{27, 1}, {28, -1}}}, {31, {C("080")}, {}}, {33, {C("101")}, {}},
    {34, {}, Sum({29, 30, 31, 32, 33})}, {35, {{"084", "087"}}, {}}, {36, {C("086")}, {}},
    {37, {C("096"), C("105"), C("106")}, {}}, {38, {C("105")}, {}}, {39, {C("106")}, {}}, {40, {C("100")}, {}},
    {41, {C("107")}, {}}, {42, {}, Sum({35, 37, 40})}, {43, {C("111")}, {}}, {44, {}, Sum({19, 24, 34, 42, 43})},
    {45, {C("124")}, {}}, {46, {C("116")}, {}}, {47, {C("120")}, {}}, {48, {C("130")}, {}}, {49, {C("139")}, {}},
    {50, {C("134")}, {}}, {51, {C("136")}, {}}, {52, {C("138")}, {}}, {53, {C("137")}, {}}, {54, {C("132")}, {}},
    {55, {C("128")}, {}}, {56, {C("129")}, {}}, {57, {C("133")}, {}}, {58, {C("131")}, {}}, {59, {C("121")}, {}},
    {60, {C("125")}, {}}, {61, {}, Sum(45, 60)}, {62, {C("144")}, {}}, {65, {C("150")}, {}},
    {66, {C("145")}, {}}, {68, {}, Sum(62, 66)}, {69, {C("140")}, {}}, {70, {}, Sum({61, 68, 69})},
    {77, {C("164")}, {}}, {78, {C("165")}, {}}, {79, {C("155")}, {}}, {72, {}, Sum({73, 74, 75, 78, 79})},
    {80, {C("158")}, {}}, {81, {C("159"), C("162"), C("170")}, {}}, {82, {C("356")}, {}},
    {83, {C("141")}, {}}, {84, {C("353")}, {}}, {86, {}, Sum({72, 80, 81, 83, 84, 85})},
    {88, {}, Sum({70, 71, 86})},
};
// The balance-sheet coefficient test starts from these two amounts.
const int kTotalAssets = 44, kTotalLiabilitiesAndEquity = 88;

// Annual profit and profit-distribution statement; amount 100 stands for the
// work amount B(314) that is subtracted from KIN18.
const std::vector<Rule> kProfitStatement = {
    {1, {{"180", "185"}, C("190"), C("191"), C("320")}, {}},
    {4, {{"186", "187"}}, {}},
    {5, {}, {{1, 1}, {4, -1}}},
    {8, {C("347")}, {}},
    {14, {}, {{5, 1}, {6, -1}, {8, -1}, {9, -1}, {10, -1}, {11, 1}, {12, 1}, {13, 1}}},
    {16, {C("195"), C("196"), C("199"), C("239"), C("242"), C("244"), C("259"), {"203", "213"}, {"215", "226"},
          {"229", "237"}, {"246", "255"}}, {}},
    {17, {{"263", "282"}, {"284", "300"}, {"302", "309"}}, {}},
    {100, {C("314")}, {}},
    {18, {C("283")}, {{100, -1}}},
    {20, {}, {{14, 1}, {15, 1}, {16, -1}, {17, -1}, {18, -1}, {19, -1}}},
    {26, {C("333")}, {}}, {27, {C("315")}, {}}, {28, {C("316")}, {}}, {29, {C("317")}, {}},
    {25, {}, Sum(26, 29)},
    {30, {C("334"), C("340")}, {}},
    {33, {C("343")}, {}}, {34, {C("344")}, {}}, {35, {C("324")}, {}}, {36, {C("327")}, {}},
    {32, {}, Sum(33, 36)},
    {37, {C("223"), C("328")}, {}},
    {39, {}, {{20, 1}, {21, 1}, {22, 1}, {23, 1}, {25, 1}, {30, 1}, {32, -1}, {37, -1}}},
    {40, {C("301")}, {}},
    {43, {}, {{39, 1}, {40, -1}, {41, -1}, {42, 1}}},
    {44, {C("171")}, {}},
    {47, {}, Sum(43, 46)},
    {48, {C("355")}, {}}, {49, {C("356")}, {}}, {56, {C("349")}, {}},
    {57, {}, FirstLess(47, 48, 56)},
    {58, {C("351")}, {}}, {59, {C("352")}, {}},
    {63, {}, FirstLess(57, 58, 62)},
};
// The profit coefficient test starts from this amount.
const int kUndistributedProfit = 63;

// User-code classes of the day's profit (text comparison).
bool IncomeCode(const QString& k) {
  // Because this is a text comparison, any code sorting between 500 and 549 counts, for instance
  // 5010 as well as 510.
  static const std::set<QString> list = {"811", "812", "813", "814", "851", "853", "855", "872", "911", "913", "999"};
  return (k >= u"500" && k <= u"549") || list.count(k);
}
bool ExpenseCode(const QString& k) {
  // As above, this is a text comparison, so a four-digit code sorting between 550 and 799 also
  // counts.
  static const std::set<QString> list = {"821", "822", "823", "824", "862", "864", "871", "873", "874", "875", "876"};
  return (k >= u"550" && k <= u"799") || list.count(k);
}

// ---------------------------------------------------------------- fixture
class ShippedChart : public ::testing::Test {
 protected:
  // Runs once for the whole suite. Both tables are copied into static members, so the database
  // opened here is needed only while reading.
  static void SetUpTestSuite() {
    TestDatabase db;
    auto r = db.connection().read(QStringLiteral(
        "SELECT KOCODE, KMCODE, KANNAME, SYORIKBN, TAIKBN, TOCODE, BUNCODE, HOJOSET, HOSETNO, SIYOU, PCODE1, "
        "PCODE2, PCODE3, KAIPAGE, AICODE, DAIBUN, KISYUMKBN, JUN, KISYUZAN FROM MT_KANJO"));
    while (r.next()) {
      // The first seventeen columns fill the text fields in declaration order. JUN and KISYUZAN
      // are set separately as numbers, with the opening kept as Money's raw value.
      Row row{r.text(0), r.text(1),  r.text(2),  r.text(3),  r.text(4),  r.text(5),  r.text(6),  r.text(7), r.text(8),
              r.text(9), r.text(10), r.text(11), r.text(12), r.text(13), r.text(14), r.text(15), r.text(16)};
      row.jun = r.integer(17);
      row.opening = r.money(18).raw();
      // Rows are keyed by KOCODE, so a repeated code would keep only the last row read.
      rows_[row.code] = row;
    }
    // ORDER BY CID puts the lowest id first, which the preset test reads as the household set.
    auto p = db.connection().read(
        QStringLiteral("SELECT CID, COMPANY, KISYU, KIMATU, GKBN, AICODE FROM T_COMP_MAIN ORDER BY CID"));
    while (p.next()) sets_.push_back({p.text(0), p.text(1), p.text(2), p.text(3), p.text(4), p.text(5)});
  }

  // Returns nullptr for a code the chart lacks.
  static const Row* At(const QString& code) {
    auto it = rows_.find(code);
    return it == rows_.end() ? nullptr : &it->second;
  }
  static const Row* At(const char* code) { return At(QString::fromLatin1(code)); }

  // The summary accounts above a row, nearest first, up to one whose parent
  // is "003" or lower. Empty when the first parent is not a summary account.
  static std::vector<QString> Chain(const Row& row) {
    // Follows TOCODE while it is above 003. For 171 the walk collects 174, 175 and 176 and stops
    // because 176's parent is 003 or lower. A top summary row gives an empty chain, and so does a
    // missing or non-summary parent. The size guard ends a cycle by returning empty.
    std::vector<QString> chain;
    const Row* r = &row;
    while (r->to > u"003") {
      const Row* parent = At(r->to);
      if (!parent || !parent->summary() || chain.size() > rows_.size()) return {};
      chain.push_back(parent->code);
      r = parent;
    }
    return chain;
  }

  // Coefficient of every account's own-side balance in an annual amount.
  static std::map<QString, int> Coefficients(const std::vector<Rule>& rules, int kin) {
    // Works recursively. Each rule for kin adds 1 for every non-node code in its search ranges,
    // then adds sign times the coefficients of each term; a kin with no rule adds nothing. For
    // example, KIN100 reads 314, KIN18 subtracts KIN100 and KIN20 subtracts KIN18, so 314 ends at
    // +1 in KIN20 and 283 at -1.
    std::map<QString, int> result;
    for (const Rule& rule : rules) {
      if (rule.kin != kin) continue;
      for (const auto& [code, row] : rows_)
        if (!row.isNode() && In(rule.search, code)) result[code] += 1;
      for (const Term& t : rule.terms)
        for (const auto& [code, n] : Coefficients(rules, t.kin)) result[code] += t.sign * n;
    }
    return result;
  }

  // The map is ordered by code text, so every loop over the chart runs in code order.
  static std::map<QString, Row> rows_;
  static std::vector<PresetSet> sets_;
};
std::map<QString, Row> ShippedChart::rows_;
std::vector<PresetSet> ShippedChart::sets_;

// ---------------------------------------------------------------- tests
TEST_F(ShippedChart, CodesWithFixedRolesHaveTheirKindAndSide) {
  struct Case {
    const char* code;
    const char* kind;
    const char* side;
    bool top;  // a summary account rolled into nothing (parent "003" or lower)
    const char* role;
  };
  const Case cases[] = {
      {"004", "0", "0", false, "cash account"},
      {"113", "1", "0", true, "assets total"},
      {"152", "1", "1", false, "liabilities total"},
      {"171", "0", "1", false, "profit brought forward"},
      {"174", "1", "1", false, "balance-sheet line receiving the profit"},
      {"175", "1", "1", false, "balance-sheet line receiving the profit"},
      {"176", "1", "1", true, "liabilities-and-equity total"},
      {"348", "1", "1", true, "profit of the period"},
      {"353", "1", "1", true, "undistributed profit"},
  };
  for (const Case& c : cases) {
    const Row* r = At(c.code);
    ASSERT_NE(r, nullptr) << c.code << " (" << c.role << ") is missing";
    EXPECT_EQ(S(r->kind), c.kind) << c.code << " (" << c.role << "): wrong SYORIKBN";
    EXPECT_EQ(S(r->side), c.side) << c.code << " (" << c.role << "): wrong TAIKBN";
    EXPECT_TRUE(r->inUse()) << c.code << " (" << c.role << ") is not in use";
    // A row is a top when its TOCODE is 003 or lower, the same rule at which Chain stops.
    EXPECT_EQ(r->to <= u"003", c.top) << c.code << " (" << c.role << "): TOCODE " << S(r->to);
  }
  EXPECT_TRUE(At("004")->bookable() && At("171")->bookable()) << "004 and 171 need account codes";
  // The profit added to 174, 175 and 176 must be missing from exactly these
  // lines: the profit brought forward rolls up through all three.
  EXPECT_EQ(Chain(*At("171")), (std::vector<QString>{"174", "175", "176"}));
  EXPECT_EQ(Chain(*At("152")), (std::vector<QString>{"176"}));
}

TEST_F(ShippedChart, TheClassificationTreeHasThreeLevels) {
  // Counts levels by following BUNCODE up to 000, so a node directly under 000 has depth 1. A
  // missing link, a link to a non-node, or more than three steps gives 99, which also ends a
  // cycle.
  auto depth = [](const Row& node) {
    int d = 1;
    for (const Row* n = &node; n->node != u"000"; ++d) {
      n = At(n->node);
      if (!n || !n->isNode() || d > 3) return 99;
    }
    return d;
  };
  // Collects the nodes that have child nodes; a posting account may not hang under any of them.
  std::set<QString> parents;
  for (const auto& [code, r] : rows_)
    if (r.isNode()) parents.insert(r.node);
  int majors = 0;
  for (const auto& [code, r] : rows_) {
    if (r.isNode()) {
      EXPECT_LE(depth(r), 3) << "node " << S(code) << ": BUNCODE must name a node, at most three levels";
      EXPECT_TRUE(r.km.isEmpty() && r.inUse()) << "node " << S(code) << ": no account code, in use";
      // Nodes directly under 000 are the major classes.
      majors += r.node == u"000";
      continue;
    }
    const Row* node = At(r.node);
    ASSERT_TRUE(node && node->isNode()) << S(code) << ": BUNCODE " << S(r.node) << " is not a node";
    if (r.posting()) {
      EXPECT_GE(depth(*node), 2) << S(code) << ": a posting account hangs under a middle or minor node";
      EXPECT_FALSE(parents.count(node->code)) << S(code) << ": node " << S(node->code)
                                              << " has child nodes, so the chart screen never lists it";
    }
  }
  EXPECT_GE(majors, 2);
}

TEST_F(ShippedChart, SummaryAccountsRollUpInCodeOrder) {
  std::set<QString> tops;
  for (const auto& [code, r] : rows_) {
    if (r.isNode()) continue;
    // Top summary rows have no parent to check.
    if (r.summary() && r.to <= u"003") {
      tops.insert(code);
      continue;
    }
    const Row* parent = At(r.to);
    ASSERT_TRUE(parent && parent->summary() && parent->inUse())
        << S(code) << ": TOCODE " << S(r.to) << " is not a summary account in use";
    // Each summary row sorts below its parent, so a parent always comes after all its summary
    // children in code order.
    if (r.summary()) { EXPECT_LT(code, r.to) << S(code) << ": a summary account needs a lower code than its parent"; }
    if (!r.inUse()) continue;
    // Balance-sheet accounts end in the two totals, the others in the profit.
    std::vector<QString> chain = Chain(r);
    // An empty chain means the row never reaches a top, through a missing, non-summary or cyclic
    // parent.
    ASSERT_FALSE(chain.empty()) << S(code);
    const QString top = chain.back();
    if (r.balanceSheet()) {
      EXPECT_TRUE(top == u"113" || top == u"176") << S(code) << " rolls up into " << S(top);
    }
    if (!r.balanceSheet()) {
      EXPECT_TRUE(top == u"348" || top == u"353") << S(code) << " rolls up into " << S(top);
    }
  }
  // Exactly these four rows sit at the top: the two balance-sheet totals and the two profit lines.
  EXPECT_EQ(tops, (std::set<QString>{"113", "176", "348", "353"}));
}

TEST_F(ShippedChart, BalanceSheetAccountsCarryForwardAndStartAtZero) {
  for (const auto& [code, r] : rows_) {
    // Every row, nodes included, starts at zero in the master chart.
    EXPECT_EQ(r.opening, 0) << S(code) << ": the master chart carries no opening balance";
    if (r.posting() && r.balanceSheet()) {
      EXPECT_TRUE(code >= u"004" && code <= u"173") << S(code) << ": the year-end carries 004 to 173 only";
    }
  }
}

TEST_F(ShippedChart, MonthlyStatementsFindTheLinesTheyName) {
  for (const Step& s : kLineProgram) {
    const Row* t = At(s.target);
    ASSERT_NE(t, nullptr) << "line program target " << s.target;
    // A target is computed, never booked: a summary line or a posting line
    // without an account code.
    EXPECT_TRUE(t->summary() || (t->posting() && t->km.isEmpty())) << "target " << s.target;
    // A step that writes to the detail lines must target a posting row.
    if (s.write == 'M') { EXPECT_TRUE(t->posting()) << "target " << s.target << " is a detail line"; }
    for (const Lines* set : {&s.plus, &s.minus}) {
      for (const Span& span : *set)
        if (QLatin1String(span.lo) == QLatin1String(span.hi)) {
          EXPECT_NE(At(span.lo), nullptr) << "step for " << s.target << " reads " << span.lo;
        }
      for (const auto& [code, r] : rows_) {
        // Targets are skipped here because their kind was already checked above.
        if (!In(*set, code) || IsTarget(code)) continue;
        if (s.source == 'M') EXPECT_TRUE(r.posting()) << s.target << " reads detail line " << S(code);
        else EXPECT_TRUE(r.summary()) << s.target << " reads summary line " << S(code);
      }
    }
  }
  for (const auto& list : {std::vector<const char*>(std::begin(kBalanceSpacers), std::end(kBalanceSpacers)),
                           std::vector<const char*>(std::begin(kProfitSpacers), std::end(kProfitSpacers))})
    for (const char* code : list) EXPECT_NE(At(code), nullptr) << "spacer line " << code;
}

TEST_F(ShippedChart, MonthlyProfitCountsEveryAccountOnce) {
  // An account enters the monthly profit either as a detail line read by
  // the line program or through a summary line that the program reads and
  // does not compute itself.
  std::set<QString> sourceSummaries;
  // Collects the summary lines read by a 'T' step and computed by no step; an account beneath one
  // is counted through it.
  for (const Step& s : kLineProgram)
    for (const auto& [code, r] : rows_)
      if (s.source == 'T' && (In(s.plus, code) || In(s.minus, code)) && !IsTarget(code)) sourceSummaries.insert(code);
  for (const auto& [code, r] : rows_) {
    // Balance-sheet accounts and rows that take no bookings are left out.
    if (!r.bookable() || r.balanceSheet()) continue;
    int count = 0;
    for (const Step& s : kLineProgram)
      if (s.source == 'M' && (In(s.plus, code) || In(s.minus, code))) ++count;
    // Each summary line on the account's chain that a 'T' step reads adds one more. For example, a
    // bookable 180 is named by the 'M' step for 192, so its count is already 1 and no summary
    // above it may be read by a 'T' step.
    for (const QString& up : Chain(r)) count += sourceSummaries.count(up);
    EXPECT_EQ(count, 1) << S(code) << " " << S(r.name) << " counts " << count << " times in the monthly profit";
  }
}

TEST_F(ShippedChart, AnnualRangesHoldPostingAccountsOnly) {
  for (const auto* rules : {&kBalanceSheet, &kProfitStatement})
    for (const Rule& rule : *rules) {
      for (const Span& span : rule.search)
        if (QLatin1String(span.lo) == QLatin1String(span.hi)) {
          EXPECT_NE(At(span.lo), nullptr) << "KIN" << rule.kin << " reads " << span.lo;
        }
      for (const auto& [code, r] : rows_)
        if (In(rule.search, code) && code != u"353") {
          EXPECT_TRUE(r.posting()) << "KIN" << rule.kin << " reads " << S(code) << ", which is not a posting account";
        }
    }
}

TEST_F(ShippedChart, AnnualBalanceSheetReadsEveryAccountOnceOnItsSide) {
  // A credit-side account may instead be subtracted from the assets. KIN26 reads 081, KIN27 =
  // KIN25 - KIN26, and KIN27 reaches KIN44 through KIN29 and KIN34, so 081 ends at -1 in total
  // assets.
  auto assets = Coefficients(kBalanceSheet, kTotalAssets);
  auto claims = Coefficients(kBalanceSheet, kTotalLiabilitiesAndEquity);
  for (const auto& [code, r] : rows_) {
    const int a = assets[code], l = claims[code];
    if (!r.bookable() && !r.summary()) continue;  // never holds a balance
    // 171 is kept out of the carried accounts, so like the summary lines it must stay out of both
    // totals.
    const bool carried = r.posting() && r.inUse() && r.balanceSheet() && code != u"171";
    // 353 must count once, on the claims side only.
    if (code == u"353") EXPECT_TRUE(a == 0 && l == 1) << "353 is the undistributed-profit line";
    else if (!carried) EXPECT_TRUE(a == 0 && l == 0) << S(code) << " must not enter the balance-sheet totals";
    else if (r.debit()) EXPECT_TRUE(a == 1 && l == 0) << S(code) << " " << S(r.name) << ": assets " << a << ", claims " << l;
    else EXPECT_TRUE((a == -1 && l == 0) || (a == 0 && l == 1)) << S(code) << " " << S(r.name) << ": assets " << a
                                                             << ", claims " << l;
  }
}

TEST_F(ShippedChart, AnnualProfitReadsEveryAccountOnceOnItsSide) {
  // For example, KIN20 takes 314 at +1, and KIN39, KIN43, KIN47, KIN57 and KIN63 each pass KIN20
  // on at +1. So 314 ends at +1 in KIN63, which the test accepts only for a credit-side account.
  auto profit = Coefficients(kProfitStatement, kUndistributedProfit);
  for (const auto& [code, r] : rows_) {
    const int n = profit[code];
    // Rows that never hold a balance: nodes, unused rows, computed lines.
    // The compound-entry account nets to zero every day (the day sheet
    // refuses unequal debit and credit amounts on it).
    if ((!r.bookable() && !r.summary()) || r.km == u"999") continue;
    // A debit-side account lowers the undistributed profit and a credit-side one raises it; 171 is
    // held to the same rule although it is a balance-sheet code.
    if (r.bookable() && (!r.balanceSheet() || code == u"171"))
      EXPECT_EQ(n, r.debit() ? -1 : 1) << S(code) << " " << S(r.name) << " enters the undistributed profit "
                                       << n << " times its own-side balance";
    else
      EXPECT_EQ(n, 0) << S(code) << " must not enter the profit statement";
  }
}

TEST_F(ShippedChart, EveryBookableAccountHasALedger) {
  // The ledger screens list the posting accounts in use that carry a code,
  // except the computed lines 202 and 258; a ledger prints every account
  // whose code lies in the chosen range, again except 202 and 258. So no
  // account the day sheet accepts may be one of those two, and every listed
  // account is one a ledger can print.
  for (const auto& [code, r] : rows_) {
    if (!r.bookable()) continue;
    EXPECT_TRUE(code != u"202" && code != u"258") << S(code) << ": bookable but never printed in a ledger";
  }
}

TEST_F(ShippedChart, AccountCodesAreUniqueAndClassifyTheDaysProfit) {
  // Maps each account code to the first row that used it, so a repeat names both rows.
  std::map<QString, QString> owner;
  // Collects the posting rows in use that carry no account code.
  std::set<QString> uncoded;
  int compound = 0;
  for (const auto& [code, r] : rows_) {
    // Nodes and unused rows are checked only for an empty code.
    if (r.isNode() || !r.inUse()) {
      EXPECT_TRUE(r.km.isEmpty()) << S(code) << ": nodes and unused rows carry no account code";
      if (!r.inUse()) { EXPECT_TRUE(r.posting() && r.name.isEmpty()) << S(code) << ": an unused row is an emptied account"; }
      continue;
    }
    if (r.km.isEmpty()) {
      if (r.posting()) uncoded.insert(code);
      continue;
    }
    // Matches one to four digits with no leading zero.
    static const QRegularExpression plain(QStringLiteral("^[1-9][0-9]{0,3}$"));
    EXPECT_TRUE(plain.match(r.km).hasMatch()) << S(code) << ": account code " << S(r.km) << " is not a plain number";
    EXPECT_TRUE(owner.emplace(r.km, code).second) << "account code " << S(r.km) << " used by " << S(owner[r.km])
                                                   << " and " << S(code);
    if (r.km == u"999") ++compound;
    else EXPECT_FALSE(r.km.startsWith(u"999")) << S(code) << ": the day sheet reads codes starting with 999 as 999";
    if (!r.posting()) continue;
    // Balance-sheet codes must fall outside both profit classes, and profit-and-loss posting codes
    // must fall in the class of their side.
    if (r.balanceSheet())
      EXPECT_FALSE(IncomeCode(r.km) || ExpenseCode(r.km)) << S(code) << " " << S(r.km) << " would count as profit";
    else if (r.debit())
      EXPECT_TRUE(ExpenseCode(r.km)) << S(code) << " " << S(r.name) << ": debit-side code " << S(r.km);
    else
      EXPECT_TRUE(IncomeCode(r.km)) << S(code) << " " << S(r.name) << ": credit-side code " << S(r.km);
  }
  EXPECT_EQ(compound, 1) << "one compound-entry account with code 999";
  // Only the computed lines of the monthly statements go without a code.
  std::set<QString> computed;
  for (const Step& s : kLineProgram)
    if (At(s.target) && At(s.target)->posting()) computed.insert(QString::fromLatin1(s.target));
  // The posting targets of the line program are the computed lines, and they must be exactly the
  // uncoded rows.
  EXPECT_EQ(uncoded, computed);
}

TEST_F(ShippedChart, CashGridAccountsAreWellFormed) {
  int receipts = 0, payments = 0, shownReceipts = 0, shownPayments = 0;
  for (const auto& [code, r] : rows_) {
    // DAIBUN 1 marks a receipt candidate and 2 or 3 a payment candidate; any other row is not on
    // the cash grids.
    const bool in = r.daibun == u"1", out = r.daibun == u"2" || r.daibun == u"3";
    if (!in && !out) continue;
    const std::string what = S(code) + " " + S(r.name);
    EXPECT_TRUE(r.bookable()) << what;
    EXPECT_EQ(S(r.aicode), "004") << what << ": cash-grid amounts are booked against the cash account";
    EXPECT_TRUE(r.kisyumkbn != u"1" && r.kisyumkbn != u"2") << what << ": KISYUMKBN keeps it off the grid";
    EXPECT_EQ(S(r.hojoset), "N") << what;
    if (in) { EXPECT_TRUE(!r.debit() && IncomeCode(r.km)) << what << ": receipts are credit-side income accounts"; }
    if (out) { EXPECT_TRUE(r.debit() && ExpenseCode(r.km)) << what << ": payments are debit-side expense accounts"; }
    (in ? receipts : payments) += 1;
    (in ? shownReceipts : shownPayments) += r.jun != 0;
  }
  // Capacity of the grids, even with every candidate switched on.
  EXPECT_LE(receipts, 16);
  EXPECT_LE(payments, 64);
  // A nonzero JUN counts as shown, and each grid needs at least one shown account.
  EXPECT_GT(shownReceipts, 0);
  EXPECT_GT(shownPayments, 0);
}

TEST_F(ShippedChart, SubAccountsWhereTransferLinesNeedThem) {
  // Each of these codes must offer sub-accounts.
  const char* const expected[] = {"009", "034", "035", "054", "116", "120", "124", "130", "132", "138"};
  for (const char* code : expected) {
    ASSERT_NE(At(code), nullptr) << code;
    EXPECT_EQ(S(At(code)->hojoset), "Y") << code << " " << S(At(code)->name) << " offers sub-accounts";
  }
  for (const auto& [code, r] : rows_) {
    if (r.hojoset != u"Y") continue;
    EXPECT_TRUE(r.bookable()) << S(code);
    EXPECT_EQ(S(r.hosetno), "N") << S(code) << ": HOSETNO N offers the sub-accounts on transfer lines";
    // This is a text comparison, so any code sorting between 500 and 800 is refused.
    EXPECT_FALSE(r.km >= u"500" && r.km <= u"800") << S(code) << ": codes 500 to 800 carry no sub-accounts";
  }
}

TEST_F(ShippedChart, EveryLineHasAPrintPosition) {
  for (const auto& [code, r] : rows_) {
    if (!r.inUse()) continue;
    // Only rows in use need a print position.
    EXPECT_TRUE(r.page == u"1" || r.page == u"2" || r.page == u"3") << S(code) << ": KAIPAGE " << S(r.page);
    // PCODE1 has four characters, so comparing it as text, as against 1975 below, follows numeric
    // order.
    EXPECT_TRUE(r.pcode1.size() == 4 && r.pcode2.size() == 4 && !r.pcode3.isEmpty()) << S(code);
  }
  // The balance sheet prints 353 and 348 on page 2 at 1480, in place of 171;
  // the profit report prints 171 on page 3 at 1975, before the distribution.
  for (const char* code : {"171", "174"}) {
    ASSERT_NE(At(code), nullptr) << code;
    EXPECT_TRUE(At(code)->page == u"2" && At(code)->pcode1 == u"1480") << code;
  }
  for (const char* code : {"351", "352", "355", "356", "353"}) {
    ASSERT_NE(At(code), nullptr) << code;
    EXPECT_TRUE(At(code)->page == u"3" && At(code)->pcode1 > u"1975") << code;
  }
}

TEST_F(ShippedChart, PresetSetsAreUnsetAndShareTheCashAccount) {
  // There are at least two presets, and ORDER BY CID makes the front one the lowest id.
  ASSERT_GE(sets_.size(), 2u);
  EXPECT_EQ(S(sets_.front().id), "01");
  EXPECT_TRUE(sets_.front().name.contains(u"家")) << "set 01 is the household set";
  EXPECT_EQ(S(sets_.front().kind), "0");
  std::set<QString> names;
  for (const PresetSet& p : sets_) {
    // Ids have two characters and sort below 51, which keeps them apart from the set 51 that the
    // statement fixture inserts.
    EXPECT_TRUE(p.id.size() == 2 && p.id < u"51") << S(p.id);
    EXPECT_EQ(S(p.start), "2000/01/01") << S(p.id);
    EXPECT_EQ(S(p.end), "2000/12/31") << S(p.id);
    EXPECT_EQ(S(p.cash), "004") << S(p.id);
    // Names must be distinct across the presets.
    EXPECT_TRUE(names.insert(p.name).second) << "duplicate set name " << S(p.name);
  }
}

}  // namespace
