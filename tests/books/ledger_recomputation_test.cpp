// The general ledger and the sub-ledger checked against a plain recomputation
// from the journal lines and the opening balances, over random sequences of
// the changes a user makes (lines added and deleted, days corrected, opening
// balances changed, the program restarted) and of ledger prints over varying
// month ranges. The totals the ledgers take their carry-forward from are
// rebuilt only as far as the month-closing state says, so any month whose
// totals are left wrong after an earlier month changed shows up here.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "books/ledger_book.h"
#include "ledger_book_fixture.h"

using namespace quilbo;
using books::LedgerBook;
using books::LedgerBuild;
using books::LedgerRange;

namespace {

struct Posting {
  const char* account;  // KOCODE
  const char* sub;      // HOKOCODE, empty for none
};

// The fixture's chart: the accounts and sub-accounts a line may name.
const Posting kPostings[] = {{"004", ""},   {"010", "01"}, {"010", "02"}, {"010", ""}, {"120", "01"},
                             {"120", ""},   {"201", ""},   {"250", ""},   {"251", ""}};

struct ModelLine {
  QString dencode, meno, day, kr, krHo, ks, ksHo;
  Money amount;
};

struct ModelAccount {
  QString km;
  bool debitSide;
};

const std::map<QString, ModelAccount> kAccounts = {{"004", {"101", true}},  {"010", {"102", true}},
                                                   {"120", {"201", false}}, {"201", {"401", false}},
                                                   {"250", {"501", true}},  {"251", {"502", true}}};

QString Ym(int monthIndex) { return QDate(2024, 4, 1).addMonths(monthIndex).toString("yyyy/MM"); }

}  // namespace

class LedgerRecomputation : public quilbo::testing::LedgerBookTest {
 protected:
  void SetUp() override {
    LedgerBookTest::SetUp();
    // Start from the fixture's lines and openings, in the model as well.
    db::Reader r = conn().read(
        "SELECT DENCODE, DENMENO, SIDAY, KRKOCODE, KRHOKOCODE, KSKOCODE, KSHOKOCODE, KRKIN FROM T_SI_MEISAI");
    while (r.next())
      lines_.push_back({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6), r.money(7)});
    opening_ = {{"004", Money::fromUnits(1000)},      {"010", Money::fromUnits(5000)},
                {"120", Money::fromUnits(2500)},      {"01001", Money::fromUnits(3000)},
                {"01002", Money::fromUnits(2000)},    {"12001", Money::fromUnits(2500)}};
    // Two day vouchers in each month from June to September besides the
    // fixture's April and May days.
    for (int m = 2; m < 6; ++m)
      for (int d : {8, 21}) {
        const QString dencode = QString("%1").arg(10 + m * 2 + (d == 21), 5, 10, QChar('0'));
        Voucher(dencode, dencode, QDate(2024, 4, d).addMonths(m).toString("yyyy/MM/dd"));
      }
    for (const auto& [dencode, day] : days_) dencodes_.push_back(dencode);
    db::Reader v = conn().read("SELECT DENCODE, DENNO FROM T_SIWAKE WHERE CID = '51'");
    while (v.next()) dennos_[v.text(0)] = QString::number(v.text(1).toInt());
  }

  // --- The changes, made as the screens make them: the lines, then the
  // month (or the opening month) marked stale for accounts and sub-accounts.

  void markStale(const QString& ym) {
    ASSERT_TRUE(ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, "Kanjo", "0", ym, ym));
    ASSERT_TRUE(ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, "Hojo", "0", ym, ym));
  }

  void addLine(std::mt19937& rng) {
    const QString dencode = dencodes_[rng() % dencodes_.size()];
    int next = 1;
    for (const ModelLine& l : lines_)
      if (l.dencode == dencode) next = std::max(next, l.meno.toInt() + 1);
    const Posting& kr = kPostings[rng() % std::size(kPostings)];
    const Posting& ks = kPostings[rng() % std::size(kPostings)];
    const Money amount = Money::fromRaw(static_cast<std::int64_t>(1 + rng() % 500000) * 100);
    const QString meno = QString("%1").arg(next, 3, 10, QChar('0'));
    Line(dencode, meno, kr.account, kr.sub, ks.account, ks.sub, amount.toPlainString(), "随机");
    lines_.push_back({dencode, meno, days_[dencode], kr.account, kr.sub, ks.account, ks.sub, amount});
    markStale(days_[dencode].left(7));
  }

  void deleteLine(std::mt19937& rng) {
    if (lines_.empty()) return;
    const size_t i = rng() % lines_.size();
    conn().exec("DELETE FROM T_SI_MEISAI WHERE CID = '51' AND DENCODE = ? AND DENMENO = ?",
                {lines_[i].dencode, lines_[i].meno});
    const QString ym = lines_[i].day.left(7);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    markStale(ym);
  }

  // A day corrected: every amount of one voucher's lines changes.
  void correctDay(std::mt19937& rng) {
    if (lines_.empty()) return;
    const QString dencode = lines_[rng() % lines_.size()].dencode;
    for (ModelLine& l : lines_) {
      if (l.dencode != dencode) continue;
      l.amount += Money::fromUnits(static_cast<std::int64_t>(rng() % 1001) - 300);
      conn().exec("UPDATE T_SI_MEISAI SET KRKIN = ?, KSKIN = ? WHERE CID = '51' AND DENCODE = ? AND DENMENO = ?",
                  {db::Bind(l.amount), db::Bind(l.amount), l.dencode, l.meno});
    }
    markStale(days_[dencode].left(7));
  }

  void changeOpening(std::mt19937& rng) {
    auto it = opening_.begin();
    std::advance(it, rng() % opening_.size());
    it->second = Money::fromUnits(static_cast<std::int64_t>(rng() % 9000));
    if (it->first.size() == 3)
      conn().exec("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?", {db::Bind(it->second), it->first});
    else
      conn().exec("UPDATE T_HOJOKAMOKU SET KISYUZAN = ? WHERE CID = '51' AND KANKOCODE = ? AND HOKOCODE = ?",
                  {db::Bind(it->second), it->first.left(3), it->first.mid(3)});
    markStale("2024/00");
  }

  // --- The plain recomputation.

  // Ledger rows per ledger key (the general ledger's KMCODE, the
  // sub-ledger's owner and sub-account) as "carry|balance" followed by
  // "DENNO|DENMENO|KRKIN|KSKIN|ZANDAKA" per row.
  using Ledgers = std::map<QString, QStringList>;

  static QString Row(const QString& denno, const QString& meno, Money kr, Money ks, Money balance) {
    return QStringList{denno, meno, kr.format(2, false), ks.format(2, false), balance.format(2, false)}.join('|');
  }

  struct Movement {
    QString day, dencode, meno;
    int jun;  // 0 the line's debit row, 1 its credit row
    Money kr, ks, delta;
  };

  Ledgers expectedGeneral(const QString& st, const QString& en) const {
    std::map<QString, Money> carry;
    std::map<QString, std::vector<Movement>> moves;
    for (const auto& [ko, a] : kAccounts) carry[ko] = opening_.count(ko) ? opening_.at(ko) : Money();
    for (const ModelLine& l : lines_) {
      const QString ym = l.day.left(7);
      const Money krDelta = kAccounts.at(l.kr).debitSide ? l.amount : -l.amount;
      const Money ksDelta = kAccounts.at(l.ks).debitSide ? -l.amount : l.amount;
      if (ym < st) {
        carry[l.kr] += krDelta;
        carry[l.ks] += ksDelta;
      } else if (ym <= en) {
        moves[l.kr].push_back({l.day, l.dencode, l.meno, 0, l.amount, Money(), krDelta});
        moves[l.ks].push_back({l.day, l.dencode, l.meno, 1, Money(), l.amount, ksDelta});
      }
    }
    Ledgers out;
    for (const auto& [ko, a] : kAccounts) {
      if (carry[ko].isZero() && !moves.count(ko)) continue;
      QStringList& rows = out[a.km];
      Money balance = carry[ko];
      rows << "carry|" + balance.format(2, false);
      std::vector<Movement> m = moves[ko];
      std::sort(m.begin(), m.end(), [](const Movement& x, const Movement& y) {
        return std::tie(x.day, x.dencode, x.meno, x.jun) < std::tie(y.day, y.dencode, y.meno, y.jun);
      });
      for (const Movement& mv : m) rows << Row(dennos_.at(mv.dencode), mv.meno, mv.kr, mv.ks, balance += mv.delta);
    }
    return out;
  }

  // A sub-account's ledger holds the rows of the general ledger whose
  // counter sub-account it is: a line with the sub-account on its debit side
  // gives the row of the line's credit account (credit amount, the balance
  // moving as a debit of the sub-account), and the other way round.
  Ledgers expectedSub(const QString& st, const QString& en) const {
    std::map<QString, Money> carry;
    std::map<QString, std::vector<Movement>> moves;
    for (const auto& [key, amount] : opening_)
      if (key.size() == 5) carry[key] = amount;
    for (const ModelLine& l : lines_) {
      const QString ym = l.day.left(7);
      auto book = [&](const QString& owner, const QString& sub, bool debit) {
        if (sub.isEmpty()) return;
        const QString key = owner + sub;
        const Money delta = (kAccounts.at(owner).debitSide == debit) ? l.amount : -l.amount;
        if (ym < st)
          carry[key] += delta;
        else if (ym <= en)
          moves[key].push_back(debit ? Movement{l.day, l.dencode, l.meno, 1, Money(), l.amount, delta}
                                     : Movement{l.day, l.dencode, l.meno, 0, l.amount, Money(), delta});
      };
      book(l.kr, l.krHo, true);
      book(l.ks, l.ksHo, false);
    }
    Ledgers out;
    for (auto& [key, m] : moves) {
      QStringList& rows = out[key];
      Money balance = carry[key];
      rows << "carry|" + balance.format(2, false);
      std::sort(m.begin(), m.end(), [](const Movement& x, const Movement& y) {
        return std::tie(x.day, x.dencode, x.meno, x.jun) < std::tie(y.day, y.dencode, y.meno, y.jun);
      });
      for (const Movement& mv : m) rows << Row(dennos_.at(mv.dencode), mv.meno, mv.kr, mv.ks, balance += mv.delta);
    }
    return out;
  }

  Ledgers printed(const QString& table, const QString& keyColumn) {
    Ledgers out;
    db::Reader r = conn().read(
        QString("SELECT %1, TEKIYO, DENNO, DENMENO, KRKIN, KSKIN, ZANDAKA FROM %2 ORDER BY rowid").arg(keyColumn, table));
    while (r.next()) {
      QStringList& rows = out[r.text(0)];
      if (r.text(1) == "结转余额")
        rows << "carry|" + r.money(6).format(2, false);
      else
        rows << Row(r.text(2), r.text(3), r.money(4), r.money(5), r.money(6));
    }
    return out;
  }

  void run(unsigned seed, int steps) {
    std::mt19937 rng(seed);
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", step " << step);
      const unsigned pick = rng() % 100;
      if (pick < 30) {
        addLine(rng);
      } else if (pick < 42) {
        deleteLine(rng);
      } else if (pick < 55) {
        correctDay(rng);
      } else if (pick < 60) {
        changeOpening(rng);
      } else if (pick < 63) {
        // A restart rebuilds the month-closing state.
        ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, "2024/04", "2025/03"));
      } else {
        const int a = static_cast<int>(rng() % 6), b = static_cast<int>(rng() % 6);
        const QString st = Ym(std::min(a, b)), en = Ym(std::max(a, b));
        const bool sub = rng() % 3 == 0;
        const LedgerRange range{"2024/04", st, en, "101", "502"};
        const LedgerBuild built = General(books::LedgerBook(kCid, range),
                                          sub ? ledger::SubAccountTotals::Complete : ledger::SubAccountTotals::Leave);
        ASSERT_NE(built, LedgerBuild::Failed);
        SCOPED_TRACE(("ledger " + st + " - " + en).toStdString());
        ASSERT_EQ(printed("T_SKANMT_OUT", "KMCODE"), expectedGeneral(st, en));
        if (sub) {
          ASSERT_TRUE(Record(LedgerBook(kCid, range).buildSubLedger()));
          ASSERT_EQ(printed("T_SKANSUBMT_OUT", "KANKOCODE"), expectedSub(st, en));
        }
      }
    }
    ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
  }

  std::vector<ModelLine> lines_;
  std::map<QString, Money> opening_;  // KOCODE, or owner KOCODE + HOKOCODE
  std::vector<QString> dencodes_;
  std::map<QString, QString> dennos_;  // DENCODE -> the voucher number as printed
};

TEST_F(LedgerRecomputation, RandomChangesAndPrintsAgreeWithTheJournalLines) {
  for (unsigned seed : {3u, 6u}) {
    run(seed, 200);
    if (HasFatalFailure()) return;
  }
}

// The sequence a user met: April to July printed, a May day corrected, June
// printed, an August day saved, then July to August printed: the cash carried
// into July must include the May correction.
TEST_F(LedgerRecomputation, CarryIntoAMonthPrintedBeforeAnEarlierCorrection) {
  Voucher("00030", "00030", "2024/08/02");
  dennos_["00030"] = "30";
  auto print = [&](const QString& st, const QString& en) {
    ASSERT_EQ(General(books::LedgerBook(kCid, {"2024/04", st, en, "101", "502"})), LedgerBuild::Built);
    ASSERT_EQ(printed("T_SKANMT_OUT", "KMCODE"), expectedGeneral(st, en));
  };
  print("2024/04", "2024/07");
  conn().exec("UPDATE T_SI_MEISAI SET KRKIN = KRKIN + 5000000, KSKIN = KSKIN + 5000000 WHERE DENCODE = '00005'");
  for (ModelLine& l : lines_)
    if (l.dencode == "00005") l.amount += Money::fromUnits(500);
  markStale("2024/05");
  print("2024/06", "2024/06");
  Line("00030", "001", "004", "", "201", "", "80", "八月销售");
  lines_.push_back({"00030", "001", "2024/08/02", "004", "", "201", "", Money::fromUnits(80)});
  markStale("2024/08");
  print("2024/07", "2024/08");
}
