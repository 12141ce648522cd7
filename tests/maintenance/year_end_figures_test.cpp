// Every figure of the monthly statements and the annual statements, across a
// year-end, against a plain recomputation from the journal lines and the
// opening balances: random sets of books on the shipped chart (fixed seeds),
// company and household, years starting in January and in April, sub-accounts,
// bookings to the opening undistributed profit 171 and to both sides of the
// closing-inventory and returns accounts, compound entries through 319,
// months built out of order with stale months between.
//
// The recomputation knows nothing of the totals or the line engine: a line of
// an account is its opening balance and journal lines; a summary or computed
// line is the debit less the credit of the posting accounts the chart rolls up
// into it, on the line's own side; the profit is the credit less the debit of
// the profit-and-loss accounts; the undistributed profit is the profit, the
// balance of 171 and the distributions; the next year opens every
// balance-sheet account at its closing balance and 171 at the undistributed
// profit.
#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <map>
#include <random>

#include "maintenance/backup_writer.h"
#include "fixtures/result_texts.h"
#include "books/annual_statement.h"
#include "books/monthly_statement.h"
#include "ledger/ledger_fixture.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "maintenance/year_end.h"
#include "maintenance/year_end_internal.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"
#include "platform/text/money.h"

using namespace quilbo;
using quilbo::testing::NoteResult;
using books::StatementBuild;
using books::StatementKind;

namespace {

struct Amounts {
  Money maekuri, kr, ks, zan;
  bool isZero() const { return maekuri.isZero() && kr.isZero() && ks.isZero() && zan.isZero(); }
  bool operator==(const Amounts&) const = default;
};

std::string Text(const Amounts& a) {
  return QStringLiteral("%1 / %2 / %3 / %4")
      .arg(a.maekuri.toPlainString(), a.kr.toPlainString(), a.ks.toPlainString(), a.zan.toPlainString())
      .toStdString();
}

// A line's month figure from its balances: the change on its own side when
// it grows, on the other side when it shrinks.
Amounts FromBalances(bool creditSide, Money before, Money after) {
  Amounts a{before, {}, {}, after};
  const Money change = after - before;
  Money& own = creditSide ? a.ks : a.kr;
  Money& other = creditSide ? a.kr : a.ks;
  if (change < Money()) other = -change;
  else own = change;
  return a;
}

struct Account {
  QString code, kmcode, side, to, kind, inUse;
  bool creditSide() const { return side != u"0"; }
};

struct Posting {
  QString den, meno, day, kr, krHo, ks, ksHo;
  Money amount;
  QString ym() const { return day.left(7); }
};

using SubKey = std::pair<QString, QString>;

// The sub-accounts of the random books: balance-sheet accounts only (the
// profit-and-loss codes take none).
const std::map<QString, QStringList> kSubAccounts = {
    {"009", {"01", "02"}}, {"034", {"01", "02", "03"}}, {"120", {"01", "02"}}, {"155", {"01", "02"}}};

// Accounts the random lines favour: the opening undistributed profit, the
// minus lines of the cost sections, sales reductions, distributions, taxes,
// interest.
const QStringList kFavoured = {"171", "199", "203", "244", "254", "255", "259", "186", "187",
                               "351", "352", "355", "356", "347", "301", "314", "283", "004"};
const QStringList kDistributions = {"351", "352", "355", "356"};

// One fiscal year of the plain recomputation.
class PlainYear {
 public:
  PlainYear(const std::map<QString, Account>& chart, QStringList months, std::map<QString, Money> opening,
            std::map<SubKey, Money> subOpening)
      : chart_(chart), months_(std::move(months)), opening_(std::move(opening)), subOpening_(std::move(subOpening)) {
    for (const auto& [code, a] : chart_) {
      QStringList up;
      QString at = a.to;
      while (chart_.count(at) && !up.contains(at)) {
        up << at;
        at = chart_.at(at).to;
      }
      ancestors_[code] = up;
    }
  }

  void add(const Posting& p) {
    const int i = static_cast<int>(months_.indexOf(p.ym()));
    if (i < 0) return;
    auto& kr = moves_[p.kr];
    auto& ks = moves_[p.ks];
    kr.resize(months_.size());
    ks.resize(months_.size());
    kr[i].first += p.amount;
    ks[i].second += p.amount;
    if (!p.krHo.isEmpty()) subDc_[{p.kr, p.krHo}] += p.amount;
    if (!p.ksHo.isEmpty()) subDc_[{p.ks, p.ksHo}] -= p.amount;
  }

  const QStringList& months() const { return months_; }
  int last() const { return static_cast<int>(months_.size()) - 1; }

  // Debit less credit of a posting account from its opening balance through
  // month i (-1: the opening balance alone).
  Money dc(const QString& code, int i) const {
    const Account& a = chart_.at(code);
    Money m;
    if (auto o = opening_.find(code); o != opening_.end()) m = a.creditSide() ? -o->second : o->second;
    if (auto mv = moves_.find(code); mv != moves_.end())
      for (int k = 0; k <= i && k < static_cast<int>(mv->second.size()); ++k)
        m += mv->second[k].first - mv->second[k].second;
    return m;
  }
  std::pair<Money, Money> month(const QString& code, int i) const {
    auto mv = moves_.find(code);
    if (mv == moves_.end() || i >= static_cast<int>(mv->second.size())) return {};
    return mv->second[i];
  }
  Money own(const QString& code, int i) const { return chart_.at(code).creditSide() ? -dc(code, i) : dc(code, i); }

  // A posting account's line.
  Amounts accountLine(const QString& code, int i) const {
    const auto [kr, ks] = month(code, i);
    return {own(code, i - 1), kr, ks, own(code, i)};
  }

  // The posting accounts the chart rolls up into a summary line.
  QStringList under(const QString& summary) const {
    QStringList out;
    for (const auto& [code, a] : chart_)
      if (a.kind == u"0" && ancestors_.at(code).contains(summary)) out << code;
    return out;
  }
  Money ownOf(const QString& summary, int i) const {
    Money m;
    for (const QString& code : under(summary)) m += dc(code, i);
    return chart_.at(summary).creditSide() ? -m : m;
  }
  // A summary line read as the totals hold it: the month's debit and credit
  // of its accounts.
  Amounts summaryLine(const QString& summary, int i) const {
    Amounts a{ownOf(summary, i - 1), {}, {}, ownOf(summary, i)};
    for (const QString& code : under(summary)) {
      const auto [kr, ks] = month(code, i);
      a.kr += kr;
      a.ks += ks;
    }
    return a;
  }
  // A line the statement computes: its month figure is its change.
  Amounts computedLine(const QString& summary, int i) const {
    return FromBalances(chart_.at(summary).creditSide(), ownOf(summary, i - 1), ownOf(summary, i));
  }

  // The profit of the year through month i: credit less debit over the
  // profit-and-loss accounts.
  Money profit(int i) const {
    Money m;
    for (const auto& [code, a] : chart_)
      if (a.kind == u"0" && code >= u"177" && code <= u"347") m -= dc(code, i);
    return m;
  }
  Money distributions(int i) const {
    Money m;
    for (const QString& code : kDistributions) m += own(code, i);
    return m;
  }
  Money undistributed(int i) const { return profit(i) + own(QStringLiteral("171"), i) - distributions(i); }

  // What the next year opens with: every balance-sheet posting account in
  // use at its closing balance, 171 at the undistributed profit.
  std::map<QString, Money> closing() const {
    std::map<QString, Money> out;
    for (const auto& [code, a] : chart_)
      if (a.kind == u"0" && a.inUse == u"Y" && code >= u"004" && code <= u"173") out[code] = own(code, last());
    out["171"] = out["353"] = undistributed(last());
    return out;
  }
  std::map<SubKey, Money> subClosing() const {
    std::map<SubKey, Money> out = subOpening_;
    for (const auto& [key, d] : subDc_) out[key] += chart_.at(key.first).creditSide() ? -d : d;
    return out;
  }

 private:
  const std::map<QString, Account>& chart_;
  QStringList months_;
  std::map<QString, Money> opening_;
  std::map<SubKey, Money> subOpening_;
  std::map<QString, std::vector<std::pair<Money, Money>>> moves_;
  std::map<SubKey, Money> subDc_;
  std::map<QString, QStringList> ancestors_;
};

// The figures of a monthly balance sheet the annual balance sheet repeats.
struct Sheet {
  Amounts assets, total, undistributed, cash;  // 113, 176, 353, 028
};

Money M(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

Amounts At(const std::map<QString, Amounts>& lines, const char* code) {
  auto l = lines.find(QString::fromLatin1(code));
  return l == lines.end() ? Amounts{} : l->second;
}

struct Case {
  int seed;
  bool household;
  int startMonth;  // 1 or 4
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << "seed " << c.seed << (c.household ? " household" : " company") << " from month " << c.startMonth;
}

// A set on the shipped chart with its books record, opening balances and
// sub-accounts, the real annual statement handed to the year-end, and the
// means to enter journal lines, read the work tables and compare them.
class ShippedBooks : public quilbo::testing::LedgerTest {
 protected:
  void open(bool household, int startMonth) {
    cid_ = household ? QStringLiteral("01") : QStringLiteral("02");
    const QString name = household ? QStringLiteral("家庭账簿") : QStringLiteral("零售业");
    quilbo::Run().CurrentCID = cid_;
    quilbo::Run().AppFolder = db_->folder();
    setName_ = name;
    const QDate start(2024, startMonth, 1);
    startDate_ = dates::ToText(start);
    endDate_ = dates::ToText(start.addYears(1).addDays(-1));

    QStringList record;
    for (int i = 0; i < 27; ++i) record << QString();
    record[0] = cid_;
    record[1] = name;
    record[13] = startDate_;
    record[14] = endDate_;
    record[15] = household ? "0" : "1";
    record[18] = "1";
    record[21] = startDate_.left(7);
    record[24] = endDate_;
    // The set's one books record: the shipped file may hold one for the id.
    conn().exec("DELETE FROM T_COMP_MAIN WHERE CID = ?", {cid_});
    ASSERT_TRUE(ledger::WriteCompanyTable(ledger::RowValues(record), "T_COMP_MAIN"));
    ASSERT_TRUE(ledger::WriteCompanyTable(ledger::RowValues(record), "WK_COMPANY"));
    conn().exec("INSERT INTO T_KANJO SELECT KOCODE, KMCODE, KNBUN, KANNAME, SYORIKBN, TAIKBN, TOCODE, BUNCODE, NOCNG, "
                "BUMONSET, HOJOSET, HOSETNO, SIYOU, PCODE1, PCODE2, PCODE3, KAIPAGE, KISYUZAN, AICODE, DAIBUN, TYUBUN, "
                "SYOBUN, JUN, KISYUMKBN FROM MT_KANJO");
    conn().exec("INSERT INTO T_KISYUZAN (CID, KOCODE, KMCODE, KANNAME, KISYUZAN, SIYOU, RATE) "
                "SELECT ?, KOCODE, KMCODE, KANNAME, KISYUZAN, SIYOU, 0 FROM T_KANJO",
                {cid_});
    {
      db::Reader r = conn().read("SELECT KOCODE, KMCODE, TAIKBN, TOCODE, SYORIKBN, SIYOU FROM T_KANJO");
      while (r.next())
        chart_[r.text(0)] = {r.text(0), r.text(1).trimmed(), r.text(2), r.text(3), r.text(4), r.text(5)};
    }
    for (const auto& [code, a] : chart_)
      if (a.kind == u"0" && a.inUse == u"Y" && !a.kmcode.isEmpty() && code != u"319") bookable_ << code;
    for (const auto& [owner, subs] : kSubAccounts) {
      conn().exec("UPDATE T_KANJO SET HOJOSET = 'Y' WHERE KOCODE = ?", {owner});
      for (const QString& sub : subs)
        ASSERT_TRUE(ledger::WriteHojoKamokuTable(
            ledger::RowValues({cid_, owner, sub, sub, QStringLiteral("辅助") + sub, "0"}), "T_HOJOKAMOKU"));
    }
    ASSERT_TRUE(ledger::SetDayInputData(quilbo::Run().CurrentCID, startDate_.left(7), endDate_.left(7)));
    ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, startDate_.left(7), endDate_.left(7)));
  }

  // The opening balances (own side) into the chart and the set's opening
  // balances; an account with sub-accounts splits its amount among them,
  // the last one taking the rest.
  void setOpenings(const std::map<QString, Money>& opening) {
    for (const auto& [code, m] : opening) {
      conn().exec("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?", {db::Bind(m), code});
      conn().exec("UPDATE T_KISYUZAN SET KISYUZAN = ? WHERE CID = ? AND KOCODE = ?", {db::Bind(m), cid_, code});
      if (!kSubAccounts.count(code)) continue;
      const QStringList& list = kSubAccounts.at(code);
      Money left = m;
      for (int i = 0; i < list.size(); ++i) {
        const Money part = i + 1 < list.size() ? Money::fromRaw(left.raw() / 2) : left;
        subOpening_[{code, list[i]}] = part;
        left -= part;
        conn().exec("UPDATE T_HOJOKAMOKU SET KISYUZAN = ? WHERE CID = ? AND KANKOCODE = ? AND HOKOCODE = ?",
                    {db::Bind(part), cid_, code, list[i]});
      }
    }
    opening_ = opening;
  }

  std::uint64_t draw(std::uint64_t n) { return rng_() % n; }
  Money amount(std::int64_t maxCents) { return Money::fromRaw(static_cast<std::int64_t>(1 + draw(maxCents)) * 100); }
  template <class T>
  const T& pick(const QList<T>& from) { return from[static_cast<qsizetype>(draw(from.size()))]; }

  QStringList fiscalMonths(const QString& startDate) {
    QStringList months;
    for (int i = 0; i < 12; ++i) months << dates::ToText(dates::FromText(startDate)->addMonths(i)).left(7);
    return months;
  }

  QString account() { return draw(100) < 35 ? pick(kFavoured) : pick(bookable_); }
  QString subOf(const QString& code) {
    auto s = kSubAccounts.find(code);
    return s == kSubAccounts.end() ? QString() : pick(s->second);
  }

  // Random vouchers in the months, one line each; one in twelve a compound
  // entry of two lines through 319 (which nets to zero on its day).
  std::vector<Posting> randomLines(const QStringList& months, int count) {
    std::vector<Posting> out;
    for (int n = 0; n < count; ++n) {
      const QString den = QStringLiteral("%1").arg(++voucher_, 5, 10, QLatin1Char('0'));
      const QString day = QStringLiteral("%1/%2").arg(pick(months)).arg(1 + draw(28), 2, 10, QLatin1Char('0'));
      const Money m = amount(2000000);
      QString kr = account(), ks = account();
      while (ks == kr) ks = account();
      if (draw(12) == 0) {
        out.push_back({den, "001", day, kr, subOf(kr), "319", "", m});
        out.push_back({den, "002", day, "319", "", ks, subOf(ks), m});
      } else {
        out.push_back({den, "001", day, kr, subOf(kr), ks, subOf(ks), m});
      }
    }
    return out;
  }

  // The lines into the journal, with their vouchers, as the day sheet saves
  // them; stale: the months they fall in are marked for recomputation.
  void enter(const std::vector<Posting>& lines, bool stale) {
    db::Transaction tx(conn());
    const int per = 60;
    QSet<QString> months, vouchers;
    auto text = [](const QString& t) { return t.isNull() ? QString("") : t; };  // the columns take no Null
    for (size_t start = 0; start < lines.size(); start += per) {
      QStringList tuples;
      QVariantList params;
      for (size_t i = start; i < std::min(lines.size(), start + per); ++i) {
        const Posting& p = lines[i];
        tuples << "(?, ?, ?, ?, ?, '1', ?, ?, ?, ?, ?, ?, ?)";
        params << p.den << p.meno << cid_ << p.day << p.ym() << p.kr << text(p.krHo) << db::Bind(p.amount) << p.ks
               << text(p.ksHo) << db::Bind(p.amount) << QStringLiteral("随机");
        months << p.ym();
        if (!vouchers.contains(p.den)) {
          vouchers << p.den;
          conn().exec("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, KESSAN) VALUES (?, ?, ?, ?, '1')",
                      {cid_, p.den, p.den, p.day});
        }
      }
      conn().exec("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRHOKOCODE, KRKIN, "
                  "KSKOCODE, KSHOKOCODE, KSKIN, TEKIYO) VALUES " +
                      tuples.join(", "),
                  params);
    }
    if (stale)
      for (const QString& ym : months) {
        ASSERT_TRUE(ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, "Kanjo", "0", ym, ym));
        ASSERT_TRUE(ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, "Hojo", "0", ym, ym));
      }
    tx.commit();
  }

  // The named lines of a work table.
  std::map<QString, Amounts> lines(const char* table) {
    std::map<QString, Amounts> out;
    db::Reader r = conn().read(QStringLiteral("SELECT KOCODE, MAEKURI, KRTOTAL, KSTOTAL, ZAN FROM %1 WHERE KMNAME <> ''")
                                   .arg(QLatin1String(table)));
    while (r.next()) {
      if (out.count(r.text(0))) mismatches_ << QStringLiteral("%1 %2 twice").arg(QLatin1String(table), r.text(0));
      out[r.text(0)] = {r.money(1), r.money(2), r.money(3), r.money(4)};
    }
    return out;
  }

  // Every line of the table against the expected ones: a line that is
  // there must be expected and agree; an expected line that is not all zero
  // (or is required) must be there.
  void compare(const QString& where, const char* table, const std::map<QString, Amounts>& expected,
               const QSet<QString>& required = {}) {
    const auto actual = lines(table);
    for (const auto& [code, a] : actual) {
      ++comparisons_;
      auto e = expected.find(code);
      if (e == expected.end())
        mismatches_ << QStringLiteral("%1 %2 %3: unexpected line %4")
                           .arg(where, QLatin1String(table), code, QString::fromStdString(Text(a)));
      else if (!(e->second == a))
        mismatches_ << QStringLiteral("%1 %2 %3: %4, recomputed %5")
                           .arg(where, QLatin1String(table), code, QString::fromStdString(Text(a)),
                                QString::fromStdString(Text(e->second)));
    }
    for (const auto& [code, e] : expected)
      if (!actual.count(code) && (!e.isZero() || required.contains(code)))
        mismatches_ << QStringLiteral("%1 %2 %3: missing, recomputed %4")
                           .arg(where, QLatin1String(table), code, QString::fromStdString(Text(e)));
  }
  void expectEqual(const QString& what, Money actual, Money expected) {
    ++comparisons_;
    if (actual != expected)
      mismatches_ << QStringLiteral("%1: %2, recomputed %3").arg(what, actual.toPlainString(), expected.toPlainString());
  }

  books::StatementMonth statementMonth(const PlainYear& y, int i) {
    const QString ym = y.months()[i];
    return {y.months().first(), ym, QStringLiteral("%1年%2月").arg(ym.left(4)).arg(ym.mid(5).toInt())};
  }

  // The month's balance sheet and profit and loss report against the
  // recomputation; returns the report's profit of the month.
  Money checkMonth(const PlainYear& y, int i) {
    const QString where = QStringLiteral("%1").arg(y.months()[i]);
    const auto m = statementMonth(y, i);
    if (Monthly(StatementKind::BalanceSheet, m) != StatementBuild::Built) {
      mismatches_ << where + " 借贷对照表 not built";
      return {};
    }
    std::map<QString, Amounts> detail, summary;
    for (const auto& [code, a] : chart_) {
      if (code < u"004" || code > u"176") continue;
      if (a.kind == u"0" && code != u"171") detail[code] = y.accountLine(code, i);
      if (a.kind == u"1") summary[code] = y.summaryLine(code, i);
    }
    const Amounts profit = FromBalances(true, y.profit(i - 1), y.profit(i));
    const Amounts undistributed = FromBalances(true, y.undistributed(i - 1), y.undistributed(i));
    detail["348"] = profit;
    detail["353"] = undistributed;
    // 174 to 176 take the profit after distributions.
    const Amounts after = FromBalances(true, y.profit(i - 1) - y.distributions(i - 1), y.profit(i) - y.distributions(i));
    for (const char* code : {"174", "175", "176"}) {
      Amounts& s = summary[code];
      s = {s.maekuri + after.maekuri, s.kr + after.kr, s.ks + after.ks, s.zan + after.zan};
    }
    compare(where + " 借贷对照表", "T_TOTAL_MEISAI", detail, {"348", "353"});
    compare(where + " 借贷对照表", "T_TOTAL1", summary, {"174", "175", "176"});
    const auto sheet = lines("T_TOTAL1");
    const auto sheetDetail = lines("T_TOTAL_MEISAI");
    expectEqual(where + " 113 = 176", At(sheet, "113").zan, At(sheet, "176").zan);
    expectEqual(where + " 113 = 176 brought forward", At(sheet, "113").maekuri, At(sheet, "176").maekuri);
    const Sheet figures{At(sheet, "113"), At(sheet, "176"), At(sheetDetail, "353"), At(sheet, "028")};
    if (i == 0) firstSheet_ = figures;
    if (i == y.last()) lastSheet_ = figures;
    const Money sheetProfit = At(sheetDetail, "348").zan;

    if (Monthly(StatementKind::ProfitAndLoss, m) != StatementBuild::Built) {
      mismatches_ << where + " 损益报表 not built";
      return {};
    }
    std::map<QString, Amounts> pl, plSummary;
    for (const auto& [code, a] : chart_) {
      if (a.kind != u"0" || code < u"180" || code > u"356") continue;
      if ((code >= u"195" && code <= u"244") || code == u"202" || code == u"258") continue;
      pl[code] = y.accountLine(code, i);
    }
    pl["171"] = y.accountLine("171", i);
    for (const char* code : {"310", "321", "329", "341", "345"}) plSummary[code] = y.summaryLine(code, i);
    for (const char* code : {"192", "245", "260", "261", "311", "330", "346", "348"})
      plSummary[code] = y.computedLine(code, i);
    plSummary["353"] = undistributed;
    compare(where + " 损益报表", "T_TOTAL_MEISAI", pl);
    const QSet<QString> computed = {"192", "245", "260", "261", "311", "330", "346", "348", "353"};
    compare(where + " 损益报表", "T_TOTAL1", plSummary, computed);
    const auto report = lines("T_TOTAL1");
    const Amounts reportProfit = At(report, "348");
    expectEqual(where + " 本年利润 = journal profit", reportProfit.zan, y.profit(i));
    expectEqual(where + " 本年利润 = (本年利润) of the sheet", reportProfit.zan, sheetProfit);
    for (const auto& [code, a] : lines("T_TOTAL_MEISAI"))
      if (a.isZero()) mismatches_ << where + " 损益报表 line without amounts " + code;
    return reportProfit.zan - reportProfit.maekuri;
  }

  std::vector<Money> kinVector(const char* table) {
    std::vector<Money> v(88);
    QStringList cols;
    for (int k = 1; k <= 88; ++k) cols << QStringLiteral("KIN%1").arg(k);
    db::Reader r = conn().read(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(','), QLatin1String(table)));
    if (r.next())
      for (int k = 0; k < 88; ++k) v[k] = r.money(k);
    return v;
  }

  // A year: most lines, a few months built out of order, the rest of the
  // lines into stale months, every month built in random order, the annual
  // statements. The lines go into y as well; returns the annual profit
  // vector.
  std::vector<Money> checkYear(PlainYear& y, int lineCount, const std::vector<Money>& previousVector) {
    std::vector<Posting> all = randomLines(y.months(), lineCount);
    const size_t firstBatch = all.size() * 3 / 4;
    const std::vector<Posting> a(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(firstBatch));
    const std::vector<Posting> b(all.begin() + static_cast<std::ptrdiff_t>(firstBatch), all.end());
    enter(a, false);
    for (const Posting& p : a) y.add(p);
    std::vector<int> order(12);
    for (int i = 0; i < 12; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng_);
    for (int k = 0; k < 3; ++k) checkMonth(y, order[k]);

    enter(b, true);
    for (const Posting& p : b) y.add(p);
    std::shuffle(order.begin(), order.end(), rng_);
    Money sumOfMonths;
    for (int i : order) sumOfMonths += checkMonth(y, i);

    const QString where = y.months().first() + " 年度";
    EXPECT_EQ(Annual(books::AnnualKind::ProfitStatement), books::AnnualBuild::Built);
    const auto profit = kinVector("P_KESANSYO_E");
    const auto previous = kinVector("P_KESANSYO_S");
    expectEqual(where + " KIN43 = sum of the monthly profits", profit[42], sumOfMonths);
    expectEqual(where + " KIN43 = journal profit", profit[42], y.profit(y.last()));
    expectEqual(where + " KIN44 = 171", profit[43], y.own("171", y.last()));
    expectEqual(where + " KIN63 = undistributed profit", profit[62], y.undistributed(y.last()));
    for (int k = 0; k < 64; ++k)
      expectEqual(where + QStringLiteral(" previous year's KIN%1").arg(k + 1), previous[k],
                  previousVector.empty() ? Money() : previousVector[k]);

    EXPECT_EQ(Annual(books::AnnualKind::BalanceSheet), books::AnnualBuild::Built);
    const auto opening = kinVector("P_KESANSYO_S");
    const auto closing = kinVector("P_KESANSYO_E");
    expectEqual(where + " opening KIN44 = 113", opening[43], firstSheet_.assets.maekuri);
    expectEqual(where + " opening KIN88 = 176", opening[87], firstSheet_.total.maekuri);
    expectEqual(where + " opening KIN84 = 353", opening[83], firstSheet_.undistributed.maekuri);
    expectEqual(where + " opening KIN1 = 028", opening[0], firstSheet_.cash.maekuri);
    expectEqual(where + " year-end KIN44 = 113", closing[43], lastSheet_.assets.zan);
    expectEqual(where + " year-end KIN88 = 176", closing[87], lastSheet_.total.zan);
    expectEqual(where + " year-end KIN84 = 353", closing[83], lastSheet_.undistributed.zan);
    expectEqual(where + " year-end KIN1 = 028", closing[0], lastSheet_.cash.zan);
    expectEqual(where + " KIN84 = KIN63", closing[83], profit[62]);
    return profit;
  }

  // The year-end: the new opening balances are the closed year's closing
  // balances, balance, and the closed year's vector is stored.
  void checkYearEnd(const PlainYear& y, const std::vector<Money>& annual) {
    QStringList boxes;
    ASSERT_TRUE(NoteResult(maintenance::CarryForward(quilbo::Run().CurrentCID, {startDate_, endDate_}, Money()), boxes))
        << boxes.join(" | ").toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    const auto expected = y.closing();
    Money debit, credit;
    db::Reader r = conn().read("SELECT k.KOCODE, k.KISYUZAN, s.KISYUZAN FROM T_KANJO k "
                               "LEFT JOIN T_KISYUZAN s ON s.KOCODE = k.KOCODE AND s.CID = ?",
                               {cid_});
    while (r.next()) {
      const QString code = r.text(0);
      const Money e = expected.count(code) ? expected.at(code) : Money();
      expectEqual("opening " + code, r.money(1), e);
      expectEqual("opening of the set " + code, r.money(2), e);
      if (chart_.at(code).kind == u"0") (chart_.at(code).creditSide() ? credit : debit) += r.money(1);
    }
    expectEqual("the new opening balances balance", debit, credit);
    for (const auto& [key, m] : y.subClosing())
      expectEqual(QStringLiteral("opening %1 %2").arg(key.first, key.second),
                  Money::fromRaw(conn()
                                     .scalar("SELECT KISYUZAN FROM T_HOJOKAMOKU WHERE CID = ? AND KANKOCODE = ? AND HOKOCODE = ?",
                                             {cid_, key.first, key.second})
                                     .toLongLong()),
                  m);
    QStringList kin;
    for (int k = 1; k <= 64; ++k) kin << QStringLiteral("KIN%1").arg(k);
    db::Reader v = conn().read(QStringLiteral("SELECT %1 FROM P_KESANSYO WHERE CID = ? AND DATEYMD = ?").arg(kin.join(',')),
                               {cid_, endDate_});
    ASSERT_TRUE(v.next());
    for (int k = 0; k < 64; ++k) expectEqual(QStringLiteral("stored KIN%1").arg(k + 1), v.money(k), annual[k]);
  }

  // The balance sheet of the month and its figures.
  Sheet sheetAt(const QString& firstYM, const QString& ym) {
    EXPECT_EQ(Monthly(StatementKind::BalanceSheet, {firstYM, ym, ym}), StatementBuild::Built);
    const auto summary = lines("T_TOTAL1"), detail = lines("T_TOTAL_MEISAI");
    return {At(summary, "113"), At(summary, "176"), At(detail, "353"), At(summary, "028")};
  }
  // The profit and loss report of the month: its undistributed profit.
  Amounts reportedUndistributed(const QString& firstYM, const QString& ym) {
    EXPECT_EQ(Monthly(StatementKind::ProfitAndLoss, {firstYM, ym, ym}), StatementBuild::Built);
    return At(lines("T_TOTAL1"), "353");
  }
  Money kin(books::AnnualKind kind, const char* table, int k) {
    EXPECT_EQ(Annual(kind), books::AnnualBuild::Built);
    return kinVector(table)[k - 1];
  }
  Money opening(const QString& code) {
    return Money::fromRaw(conn().scalar("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?", {code}).toLongLong());
  }

  void report() {
    EXPECT_GT(comparisons_, 2000);
    EXPECT_TRUE(mismatches_.isEmpty()) << mismatches_.size() << " of " << comparisons_ << " comparisons disagree:\n"
                                       << mismatches_.mid(0, 25).join("\n").toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
  }

  QString cid_, setName_, startDate_, endDate_;
  std::map<QString, Account> chart_;
  QStringList bookable_;
  std::map<QString, Money> opening_;
  std::map<SubKey, Money> subOpening_;
  std::mt19937_64 rng_;
  int voucher_ = 0;
  Sheet firstSheet_, lastSheet_;
  QStringList mismatches_;
  int comparisons_ = 0;
};

class YearEndFigures : public ShippedBooks, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ShippedBooks::SetUp();
    const Case c = GetParam();
    rng_.seed(static_cast<std::uint64_t>(c.seed));
    open(c.household, c.startMonth);
    setOpenings(randomOpenings(c.household));
  }

  // Opening balances that balance: the company has assets, liabilities, a
  // positive or negative 171 and its capital as the balancing figure; the
  // household only cash and the profit it brings, or nothing.
  std::map<QString, Money> randomOpenings(bool household) {
    std::map<QString, Money> opening;
    if (household) {
      if (draw(2)) opening["004"] = opening["171"] = amount(500000);
    } else {
      QStringList debit, credit;
      for (const auto& [code, a] : chart_)
        if (a.kind == u"0" && a.inUse == u"Y" && code >= u"004" && code <= u"170" && code != u"171" && code != u"155")
          (a.creditSide() ? credit : debit) << code;
      Money balance;
      for (int i = 0; i < 8; ++i) {
        const QString code = pick(debit);
        const Money m = amount(2000000);
        opening[code] += m;
        balance += m;
      }
      for (int i = 0; i < 5; ++i) {
        const QString code = pick(credit);
        const Money m = amount(1000000);
        opening[code] += m;
        balance -= m;
      }
      opening["171"] = amount(2000000) - Money::fromRaw(5000LL * 10000);
      balance -= opening["171"];
      opening["155"] = balance;  // may be negative
    }
    return opening;
  }
};

}  // namespace

TEST_P(YearEndFigures, EveryLineOfTheClosedAndTheNextYearAgreesWithTheJournal) {
  PlainYear closed(chart_, fiscalMonths(startDate_), opening_, subOpening_);
  const auto annual = checkYear(closed, 300 + static_cast<int>(draw(500)), {});
  checkYearEnd(closed, annual);

  const QString nextStart = maintenance::NextStartDate(endDate_);
  PlainYear next(chart_, fiscalMonths(nextStart), closed.closing(), closed.subClosing());
  checkYear(next, 200 + static_cast<int>(draw(400)), annual);
  report();
}

INSTANTIATE_TEST_SUITE_P(RandomBooks, YearEndFigures,
                         ::testing::Values(Case{1, false, 1}, Case{2, false, 4}, Case{3, true, 1}, Case{4, true, 4},
                                           Case{5, false, 1}, Case{6, false, 4}, Case{7, true, 1}, Case{8, true, 4}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return QStringLiteral("Seed%1%2From%3")
                               .arg(i.param.seed)
                               .arg(i.param.household ? "Household" : "Company")
                               .arg(i.param.startMonth == 1 ? "January" : "April")
                               .toStdString();
                         });

// A booking to 171 during the year, the smallest case: the closed year's
// statements print an undistributed profit of 350, and the next year opens
// 171 at that amount, so that its opening balances balance and its first
// month continues the last closed one. The switch to the previous year and
// the return, which recompute the opening balances, keep it so.
TEST_F(ShippedBooks, TheNewYearOpens171AtTheUndistributedProfitTheClosedYearPrinted) {
  open(false, 1);
  setOpenings({{"004", M("1000")}, {"155", M("900")}, {"171", M("100")}});
  enter({{"00001", "001", "2024/03/10", "171", "", "004", "", M("50")},
         {"00002", "001", "2024/05/10", "004", "", "180", "", M("300")}},
        false);
  const Sheet closed = sheetAt("2024/01", "2024/12");
  EXPECT_EQ(closed.assets.zan, M("1250"));
  EXPECT_EQ(closed.total.zan, M("1250"));
  EXPECT_EQ(closed.undistributed.zan, M("350"));
  EXPECT_EQ(reportedUndistributed("2024/01", "2024/12").zan, M("350"));
  EXPECT_EQ(kin(books::AnnualKind::BalanceSheet, "P_KESANSYO_E", 84), M("350"));
  EXPECT_EQ(kin(books::AnnualKind::ProfitStatement, "P_KESANSYO_E", 63), M("350"));

  QStringList boxes;
  ASSERT_TRUE(NoteResult(maintenance::CarryForward(quilbo::Run().CurrentCID, {startDate_, endDate_}, Money()), boxes));
  EXPECT_EQ(opening("171"), M("350"));
  EXPECT_EQ(opening("004"), M("1250"));
  EXPECT_EQ(opening("155"), M("900"));
  EXPECT_EQ(column("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = '02' AND KOCODE = '171'"), QStringList{"3500000"});

  EXPECT_EQ(opening("353"), M("350"));

  // The new year's first month continues the last closed one.
  enter({{"00003", "001", "2025/01/15", "004", "", "180", "", M("20")}}, true);
  const Sheet next = sheetAt("2025/01", "2025/01");
  EXPECT_EQ(next.assets.maekuri, M("1250"));
  EXPECT_EQ(next.total.maekuri, M("1250"));
  EXPECT_EQ(next.assets.zan, M("1270"));
  EXPECT_EQ(next.total.zan, M("1270"));
  EXPECT_EQ(next.undistributed.maekuri, M("350"));
  EXPECT_EQ(next.undistributed.zan, M("370"));
  EXPECT_EQ(reportedUndistributed("2025/01", "2025/01").maekuri, M("350"));
  EXPECT_EQ(reportedUndistributed("2025/01", "2025/01").zan, M("370"));
  EXPECT_EQ(kin(books::AnnualKind::ProfitStatement, "P_KESANSYO_E", 44), M("350"));
  EXPECT_EQ(kin(books::AnnualKind::ProfitStatement, "P_KESANSYO_E", 63), M("370"));
  EXPECT_EQ(kin(books::AnnualKind::BalanceSheet, "P_KESANSYO_E", 84), M("370"));
  EXPECT_EQ(kin(books::AnnualKind::BalanceSheet, "P_KESANSYO_S", 84), M("350"));

  maintenance::BackupRequest backup;
  backup.folder = maintenance::BackupFolder::Temp;
  backup.appFolder = quilbo::Run().AppFolder;
  backup.setName = setName_;
  backup.rows = maintenance::BackupRows::CurrentYear;
  backup.showNotice = false;
  ASSERT_TRUE(NoteResult(maintenance::DataBackUp(quilbo::Run().CurrentCID, backup), boxes));
  ASSERT_TRUE(NoteResult(maintenance::SwitchToPreviousYearWithoutCopy(quilbo::Run().CurrentCID), boxes));
  const QString held = maintenance::CurrentYearFolder(quilbo::Run().AppFolder, quilbo::Run().CurrentCID);
  ASSERT_TRUE(NoteResult(
      maintenance::ReturnToCurrentYearNow(quilbo::Run().CurrentCID, held, "2024/01", "2024/12", "2024/12/31"), boxes))
      << boxes.join(" | ").toStdString();
  EXPECT_EQ(opening("171"), M("350"));
  EXPECT_EQ(opening("004"), M("1250"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}
