#pragma once
// A small set of books for the totals engine: a chart with posting accounts
// on both sides of the balance sheet and in profit and loss, summary
// accounts two levels deep, sub-accounts, opening balances (one negative),
// and journal lines in three months. Expected totals are computed here from
// the fixture's own lines, independently of the engine.
#include <QMap>
#include <QStringList>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "ledger_fixture.h"
#include "platform/text/money.h"

namespace quilbo::testing {

struct ChartRow {
  const char* code;
  const char* kind;  // SYORIKBN: "0" posting, "1" summary, "2" node
  const char* side;  // TAIKBN
  const char* to;    // TOCODE
  const char* opening;
  const char* inUse = "Y";
};

struct SubAccount {
  const char* owner;
  const char* code;  // HOKOCODE
  const char* opening;
};

struct JournalLine {
  QString day;
  QString kr, krHo, ks, ksHo;
  Money amount;
  QString month() const { return day.left(7); }
};

struct Amounts {
  Money kr, ks, krRui, ksRui;
  bool operator==(const Amounts&) const = default;
  bool isZero() const { return kr.isZero() && ks.isZero() && krRui.isZero() && ksRui.isZero(); }
};

inline Money M(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

class BooksTest : public LedgerTest {
 protected:
  static constexpr const char* kStart = "2009/04";
  static constexpr const char* kEnd = "2010/03";
  static constexpr const char* kOpen = "2009/00";

  void SetUp() override {
    LedgerTest::SetUp();
    chart_ = {
        // Assets: 004, 010 (with sub-accounts), 030 (negative opening), 050.
        {"004", "0", "0", "100", "1000"},   {"010", "0", "0", "100", "5000"},
        {"030", "0", "0", "100", "-1000"},  {"050", "0", "0", "110", "0"},
        {"100", "1", "0", "110", "0"},      {"110", "1", "0", "113", "0"},
        {"113", "1", "0", "001", "0"},
        // Liabilities and equity.
        {"120", "0", "1", "150", "2500"},   {"152", "0", "1", "150", "0"},
        {"160", "0", "1", "175", "2400"},   {"171", "0", "1", "175", "100"},
        {"150", "1", "1", "176", "0"},      {"175", "1", "1", "176", "0"},
        {"176", "1", "1", "002", "0"},
        // Profit and loss; an account no longer in use; a node.
        {"201", "0", "1", "300", "0"},      {"250", "0", "0", "310", "0"},
        {"251", "0", "0", "310", "0"},      {"260", "0", "0", "310", "0", "N"},
        {"300", "1", "1", "003", "0"},      {"310", "1", "0", "003", "0"},
        {"348", "1", "1", "003", "0"},      {"353", "1", "1", "003", "0"},
        {"500", "2", "0", "", "0"},
    };
    subAccounts_ = {{"010", "01", "3000"}, {"010", "02", "2000"}, {"010", "03", "0"},
                    {"120", "01", "2500"}, {"251", "01", "0"},    {"251", "02", "0"}};
    for (const auto& c : chart_) {
      QStringList v;
      for (int i = 0; i < 24; ++i) v << QString();
      v[0] = c.code;
      v[1] = c.code;
      v[3] = QStringLiteral("科目") + c.code;
      v[4] = c.kind;
      v[5] = c.side;
      v[6] = c.to;
      v[7] = QStringLiteral("500");
      v[12] = c.inUse;
      v[17] = c.opening;
      ASSERT_TRUE(ledger::WriteKanjoTable(ledger::RowValues(v), "T_KANJO"));
    }
    for (const auto& s : subAccounts_)
      ASSERT_TRUE(ledger::WriteHojoKamokuTable(
          ledger::RowValues({"51", s.owner, s.code, s.code, QStringLiteral("辅助") + s.code, s.opening}),
          "T_HOJOKAMOKU"));
    const JournalLine lines[] = {
        {"2009/04/05", "004", "", "201", "", M("800.25")},
        {"2009/04/10", "250", "", "004", "", M("120")},
        {"2009/04/15", "010", "01", "120", "01", M("2000")},
        {"2009/05/03", "030", "", "010", "02", M("500")},
        {"2009/05/20", "251", "01", "004", "", M("300.5")},
        {"2009/05/25", "120", "01", "010", "01", M("1000")},
        {"2009/06/30", "004", "", "201", "", M("250")},
        {"2009/06/30", "251", "02", "010", "", M("80")},
    };
    for (const auto& l : lines) AddLine(l);
    ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, kStart, kEnd));
  }

  // A line in its own voucher, through the row writer.
  void AddLine(const JournalLine& l) {
    const QString den = QStringLiteral("%1").arg(++lastVoucher_, 5, 10, QLatin1Char('0'));
    QStringList v;
    for (int i = 0; i < 31; ++i) v << QString();
    v[0] = den;
    v[1] = "001";
    v[2] = "51";
    v[3] = l.day;
    v[4] = l.month();
    v[5] = "1";
    v[6] = l.kr;
    v[7] = l.krHo;
    v[14] = l.amount.toPlainString();
    v[17] = l.ks;
    v[18] = l.ksHo;
    v[25] = l.amount.toPlainString();
    ASSERT_TRUE(ledger::WriteSiMeisaiTable(ledger::RowValues(v), "T_SI_MEISAI"));
    lines_[den] = l;
  }
  void RemoveLine(const QString& den) {
    conn().exec("DELETE FROM T_SI_MEISAI WHERE DENCODE = ?", {den});
    lines_.erase(den);
  }
  void SetOpening(const QString& code, const char* amount) {
    conn().exec("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?", {db::Bind(M(amount)), code});
    for (auto& c : chart_)
      if (code == c.code) c.opening = amount;
  }

  const ChartRow* account(const QString& code) const {
    for (const auto& c : chart_)
      if (code == c.code) return &c;
    return nullptr;
  }
  // An account the books are known to hold; an unknown code fails the test.
  const ChartRow& chartRow(const QString& code) const {
    const ChartRow* c = account(code);
    if (!c) throw std::out_of_range("no account " + code.toStdString());
    return *c;
  }
  bool isPosting(const QString& code) const {
    const ChartRow* c = account(code);
    return c && QString(c->kind) == "0";
  }
  QStringList postingAccounts() const {
    QStringList out;
    for (const auto& c : chart_)
      if (QString(c.kind) == "0" && QString(c.inUse) == "Y") out << c.code;
    return out;
  }
  QStringList fiscalMonthsUpTo(const QString& toYM) const {
    QStringList out;
    for (const QString& m : ledger::FiscalMonths(kStart, end_))
      if (m <= toYM) out << m;
    return out;
  }

  // Opening balance of an account on its own side (balance-sheet posting
  // accounts in use only).
  Amounts openingOf(const QString& code) const {
    const ChartRow* c = account(code);
    Amounts a;
    if (!c || QString(c->kind) != "0" || QString(c->inUse) != "Y" || code >= "177") return a;
    const Money m = M(c->opening);
    (QString(c->side) == "0" ? a.kr : a.ks) = m;
    a.krRui = a.kr;
    a.ksRui = a.ks;
    return a;
  }
  Amounts subOpeningOf(const QString& owner, const QString& sub) const {
    Amounts a;
    for (const auto& s : subAccounts_)
      if (owner == s.owner && sub == s.code) {
        (QString(chartRow(owner).side) == "0" ? a.kr : a.ks) = M(s.opening);
      }
    a.krRui = a.kr;
    a.ksRui = a.ks;
    return a;
  }
  // Month totals of the lines: sub empty = the account over all lines,
  // otherwise the pair.
  std::pair<Money, Money> linesOf(const QString& code, const QString& month, const QString& sub = {}) const {
    Money dr, cr;
    for (const auto& [den, l] : lines_) {
      if (l.month() != month) continue;
      if (l.kr == code && (sub.isEmpty() || l.krHo == sub)) dr += l.amount;
      if (l.ks == code && (sub.isEmpty() || l.ksHo == sub)) cr += l.amount;
    }
    return {dr, cr};
  }
  std::pair<Money, Money> cumulativeOf(const QString& code, const QString& toYM, const QString& sub = {}) const {
    Amounts o = sub.isEmpty() ? openingOf(code) : subOpeningOf(code, sub);
    Money dr = o.kr, cr = o.ks;
    for (const QString& m : fiscalMonthsUpTo(toYM)) {
      auto [d, c] = linesOf(code, m, sub);
      dr += d;
      cr += c;
    }
    return {dr, cr};
  }
  // Posting accounts whose totals roll up into a summary account.
  QStringList descendantsOf(const QString& summary) const {
    QStringList out;
    for (const QString& p : postingAccounts()) {
      QString at = chartRow(p).to;
      while (true) {
        if (at == summary) {
          out << p;
          break;
        }
        const ChartRow* parent = account(at);
        if (!parent || QString(parent->kind) != "1" || QString(parent->to) <= "003") break;
        at = parent->to;
      }
    }
    return out;
  }
  Money profitUpTo(const QString& toYM) const {
    Money p;
    for (const QString& code : postingAccounts()) {
      if (code < "177") continue;
      for (const QString& m : fiscalMonthsUpTo(toYM)) {
        auto [d, c] = linesOf(code, m);
        p += c - d;
      }
    }
    return p;
  }

  std::map<std::tuple<QString, QString, QString>, Amounts> rows(const QString& table) {
    std::map<std::tuple<QString, QString, QString>, Amounts> out;
    const bool pairs = table == "T_TUKIHOJO";
    db::Reader r = conn().read(
        QStringLiteral("SELECT KANKOCODE, %1, DATEYM, KRTOTAL, KSTOTAL, KRRUI, KSRUI FROM %2 WHERE CID = '51'")
            .arg(pairs ? "HOCODE" : "''", table));
    while (r.next()) out[{r.text(0), r.text(1), r.text(2)}] = {r.money(3), r.money(4), r.money(5), r.money(6)};
    return out;
  }
  Amounts accountRow(const QString& code, const QString& ym) {
    auto all = rows("T_TUKIKAN");
    auto it = all.find({code, "", ym});
    return it == all.end() ? Amounts{} : it->second;
  }

  // Every invariant of valid totals at toYM.
  void ExpectTotalsValidAt(const QString& toYM, bool subLedger) {
    SCOPED_TRACE("totals at " + toYM.toStdString());
    const auto kan = rows("T_TUKIKAN");
    const auto hojo = rows("T_TUKIHOJO");
    auto find = [](const auto& map, const QString& k, const QString& h, const QString& m) {
      auto it = map.find({k, h, m});
      return it == map.end() ? Amounts{} : it->second;
    };
    for (const QString& code : postingAccounts()) {
      SCOPED_TRACE("account " + code.toStdString());
      // Opening rows: the opening balance on the account's own side.
      const Amounts open = find(kan, code, "", kOpen);
      EXPECT_EQ(open, openingOf(code));
      // Month totals equal the lines, month by month.
      for (const QString& m : fiscalMonthsUpTo(toYM)) {
        const Amounts a = find(kan, code, "", m);
        auto [d, c] = linesOf(code, m);
        EXPECT_EQ(a.kr, d) << m.toStdString();
        EXPECT_EQ(a.ks, c) << m.toStdString();
      }
      // The cumulative totals of every row up to toYM, and the row at toYM.
      for (const auto& [key, a] : kan) {
        const auto& [k, h, m] = key;
        if (k != code || m == kOpen || m > toYM) continue;
        auto [d, c] = cumulativeOf(code, m);
        EXPECT_EQ(a.krRui, d) << m.toStdString();
        EXPECT_EQ(a.ksRui, c) << m.toStdString();
      }
      auto [d, c] = cumulativeOf(code, toYM);
      if (!d.isZero() || !c.isZero()) {
        const Amounts a = find(kan, code, "", toYM);
        EXPECT_EQ(a.krRui, d);
        EXPECT_EQ(a.ksRui, c);
      }
    }
    // Summary accounts at toYM: the cumulative totals of what they total.
    for (const char* s : {"100", "110", "113", "150", "175", "176", "300", "310"}) {
      SCOPED_TRACE("summary " + std::string(s));
      Money d, c, md, mc;
      for (const QString& p : descendantsOf(s)) {
        auto [pd, pc] = cumulativeOf(p, toYM);
        d += pd;
        c += pc;
        auto [ld, lc] = linesOf(p, toYM);
        md += ld;
        mc += lc;
      }
      const Amounts a = find(kan, s, "", toYM);
      EXPECT_EQ(a.krRui, d);
      EXPECT_EQ(a.ksRui, c);
      EXPECT_EQ(a.kr, md);
      EXPECT_EQ(a.ks, mc);
    }
    // Profit of the period and undistributed profit follow income minus
    // expense; the undistributed line starts from the profit brought forward
    // (the opening balances balance).
    const Amounts p348 = find(kan, "348", "", toYM);
    EXPECT_EQ(p348.ksRui - p348.krRui, profitUpTo(toYM));
    const Amounts p353 = find(kan, "353", "", toYM);
    EXPECT_EQ(p353.ksRui - p353.krRui, M(chartRow("171").opening) + profitUpTo(toYM));
    EXPECT_EQ(find(kan, "171", "", kOpen), openingOf("171"));
    // Sub-accounts.
    std::set<std::pair<QString, QString>> pairs;
    for (const auto& s : subAccounts_) pairs.insert({s.owner, s.code});
    for (const auto& [den, l] : lines_) {
      if (!l.krHo.isEmpty()) pairs.insert({l.kr, l.krHo});
      if (!l.ksHo.isEmpty()) pairs.insert({l.ks, l.ksHo});
    }
    for (const auto& [owner, sub] : pairs) {
      SCOPED_TRACE("pair " + owner.toStdString() + "/" + sub.toStdString());
      EXPECT_EQ(find(hojo, owner, sub, kOpen), subOpeningOf(owner, sub));
      for (const QString& m : fiscalMonthsUpTo(toYM)) {
        const Amounts a = find(hojo, owner, sub, m);
        auto [d, c] = linesOf(owner, m, sub);
        EXPECT_EQ(a.kr, d);
        EXPECT_EQ(a.ks, c);
        if (m < toYM || subLedger) {
          if (hojo.count({owner, sub, m})) {
            auto [cd, cc] = cumulativeOf(owner, m, sub);
            EXPECT_EQ(a.krRui, cd) << m.toStdString();
            EXPECT_EQ(a.ksRui, cc) << m.toStdString();
          }
        }
      }
    }
    // Lines without a sub-account make no sub-account rows.
    for (const auto& [key, a] : hojo) EXPECT_FALSE(std::get<1>(key).isEmpty());
  }

  std::vector<ChartRow> chart_;
  std::vector<SubAccount> subAccounts_;
  std::map<QString, JournalLine> lines_;
  int lastVoucher_ = 0;
  QString end_ = kEnd;  // last fiscal month
};

}  // namespace quilbo::testing
