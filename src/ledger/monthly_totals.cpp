#include "ledger/monthly_totals.h"

#include <QSet>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "ledger/amount_range.h"
#include "ledger/month_closing.h"
#include "platform/db/db_error.h"
#include "ledger/row_writers.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"

namespace quilbo::ledger {

using db::DbError;

namespace {

const QString kNothingToDo = QStringLiteral("没有处理");
const QString kMainFailed = QStringLiteral("月次总计出现异常。");

// Codes with fixed roles in the roll-up of the undistributed profit.
const QString kAssetsTotal = QStringLiteral("113");
const QString kLiabilitiesTotal = QStringLiteral("176");
const QString kProfitBroughtForward = QStringLiteral("171");
const QString kProfitOfPeriod = QStringLiteral("348");
const QString kUndistributedProfit = QStringLiteral("353");

const QString kAccountKey = QStringLiteral("ON CONFLICT (CID, KANKOCODE, DATEYM)");
const QString kPairKey = QStringLiteral("ON CONFLICT (CID, KANKOCODE, HOCODE, DATEYM)");

enum class Side { Debit, Credit };

db::Connection& Db() { return db::DbConnection(); }
bool IsOpeningMonth(const QString& ym) { return ym.mid(5, 2) == u"00"; }
QVariant Amount(Money m) { return db::Bind(m); }

// Inserts many rows of one table with as few statements as the parameter
// limit allows; conflict is the statement's ON CONFLICT clause.
void InsertRows(const QString& table, const std::vector<QVariantList>& rows, const QString& conflict) {
  if (rows.empty()) return;
  const int width = static_cast<int>(rows.front().size());
  const size_t perStatement = static_cast<size_t>(std::max(1, 900 / width));
  QStringList marks;
  for (int i = 0; i < width; ++i) marks << QStringLiteral("?");
  const QString tuple = QStringLiteral("(") + marks.join(u", ") + QStringLiteral(")");
  for (size_t start = 0; start < rows.size(); start += perStatement) {
    const size_t n = std::min(rows.size() - start, perStatement);
    QStringList tuples;
    QVariantList params;
    params.reserve(static_cast<qsizetype>(n) * width);
    for (size_t i = 0; i < n; ++i) {
      tuples << tuple;
      params << rows[start + i];
    }
    Db().exec(QStringLiteral("INSERT INTO %1 VALUES %2 %3").arg(table, tuples.join(u", "), conflict), params);
  }
}

// One side of a month's journal lines, summed per account and sub-account
// (the sub-account empty where the line has none).
struct LineGroup {
  QString account;
  QString subAccount;
  Money sum;
};

std::vector<LineGroup> CollectSide(const QString& cid, const QString& ym, Side side) {
  const QString sql = side == Side::Debit
                          ? QStringLiteral("SELECT KRKOCODE, KRHOKOCODE, SUM(KRKIN) FROM T_SI_MEISAI "
                                           "WHERE CID = ? AND DATEYM = ? GROUP BY KRKOCODE, KRHOKOCODE")
                          : QStringLiteral("SELECT KSKOCODE, KSHOKOCODE, SUM(KSKIN) FROM T_SI_MEISAI "
                                           "WHERE CID = ? AND DATEYM = ? GROUP BY KSKOCODE, KSHOKOCODE");
  std::vector<LineGroup> groups;
  db::Reader r = Db().read(sql, {cid, ym});
  while (r.next()) groups.push_back({r.text(0), r.text(1), r.money(2)});
  return groups;
}

// The side's month totals into T_TUKIKAN: an all-zero opening row for every
// account that has none, then the month row, inserted or, when the other
// side made it first, given this side's total.
void WriteAccountMonth(const QString& cid, const QString& openYM, const QString& ym, Side side,
                       const std::vector<LineGroup>& groups) {
  std::map<QString, Money> perAccount;
  for (const auto& g : groups) perAccount[g.account] += g.sum;
  std::vector<QVariantList> opening, month;
  const Money zero;
  for (const auto& [account, sum] : perAccount) {
    opening.push_back({cid, account, openYM, Amount(zero), Amount(zero), Amount(zero), Amount(zero)});
    const Money kr = side == Side::Debit ? sum : zero;
    const Money ks = side == Side::Debit ? zero : sum;
    month.push_back({cid, account, ym, Amount(kr), Amount(ks), Amount(zero), Amount(zero)});
  }
  InsertRows(QStringLiteral("T_TUKIKAN"), opening, kAccountKey + QStringLiteral(" DO NOTHING"));
  InsertRows(QStringLiteral("T_TUKIKAN"), month,
             kAccountKey + (side == Side::Debit ? QStringLiteral(" DO UPDATE SET KRTOTAL = excluded.KRTOTAL")
                                                : QStringLiteral(" DO UPDATE SET KSTOTAL = excluded.KSTOTAL")));
}

void WritePairMonth(const QString& cid, const QString& openYM, const QString& ym, Side side,
                    const std::vector<LineGroup>& groups) {
  std::vector<QVariantList> opening, month;
  const Money zero;
  for (const auto& g : groups) {
    if (g.account.isEmpty() || g.subAccount.isEmpty()) continue;
    opening.push_back({cid, g.account, g.subAccount, openYM, Amount(zero), Amount(zero), Amount(zero), Amount(zero)});
    const Money kr = side == Side::Debit ? g.sum : zero;
    const Money ks = side == Side::Debit ? zero : g.sum;
    month.push_back({cid, g.account, g.subAccount, ym, Amount(kr), Amount(ks), Amount(zero), Amount(zero)});
  }
  InsertRows(QStringLiteral("T_TUKIHOJO"), opening, kPairKey + QStringLiteral(" DO NOTHING"));
  InsertRows(QStringLiteral("T_TUKIHOJO"), month,
             kPairKey + (side == Side::Debit ? QStringLiteral(" DO UPDATE SET KRTOTAL = excluded.KRTOTAL")
                                             : QStringLiteral(" DO UPDATE SET KSTOTAL = excluded.KSTOTAL")));
}

// Runs one named step: its database errors end it with the standard error
// box naming it.
template <typename Body>
Result Step(const char* name, Body body) {
  try {
    body();
    return Result();
  } catch (const Failure& e) {
    // The database file's own trouble is no step's fault: inside the
    // caller's transaction it goes on to the transaction's owner, which
    // says what it is.
    if (e.isDatabaseFileTrouble() && Db().inTransaction()) throw;
    // SQLite refuses a sum beyond 64 bits; the saves keep the totals far
    // inside that, so only books stored by other means get here.
    if (e.text().contains(QStringLiteral("integer overflow")))
      return Result::error(kOwnError, OutOfRangeText(QStringLiteral("月次合计"), Money::totalLimit()),
                           QString::fromLatin1(name));
    return Result::error(e, QString::fromLatin1(name));
  } catch (const MoneyOverflow&) {
    return Result::error(kOwnError, OutOfRangeText(QStringLiteral("月次合计"), Money::totalLimit()),
                         QString::fromLatin1(name));
  }
}

std::optional<Side> SideOf(const QString& koField, const QString& kinField) {
  if (koField == u"KRKOCODE" && kinField == u"KRKIN") return Side::Debit;
  if (koField == u"KSKOCODE" && kinField == u"KSKIN") return Side::Credit;
  return std::nullopt;
}

Failure BadField(const QString& field) {
  return Failure(5, QStringLiteral("无效的过程调用或参数（%1）").arg(field));
}

// Cumulative totals at ym for every account (or pair) with rows up to it;
// inserting adds a row with zero month totals where none exists at ym.
void UpdateCumulative(const QString& cid, const QString& ym, bool pairs, bool inserting) {
  const QString table = pairs ? QStringLiteral("T_TUKIHOJO") : QStringLiteral("T_TUKIKAN");
  const QString keys = pairs ? QStringLiteral("KANKOCODE, HOCODE") : QStringLiteral("KANKOCODE");
  if (!inserting) {
    // One statement: the sums are taken from the month totals, which the
    // update does not change.
    const QString match = pairs ? QStringLiteral("T_TUKIHOJO.KANKOCODE = s.KANKOCODE AND T_TUKIHOJO.HOCODE = s.HOCODE")
                                : QStringLiteral("T_TUKIKAN.KANKOCODE = s.KANKOCODE");
    Db().exec(QStringLiteral("UPDATE %1 SET KRRUI = s.A, KSRUI = s.B FROM "
                             "(SELECT %2, SUM(KRTOTAL) AS A, SUM(KSTOTAL) AS B FROM %1 "
                             "WHERE CID = ? AND DATEYM <= ? GROUP BY %2) AS s "
                             "WHERE %1.CID = ? AND %1.DATEYM = ? AND %3")
                  .arg(table, keys, match),
              {cid, ym, cid, ym});
    return;
  }
  std::vector<QVariantList> rows;
  {
    db::Reader r = Db().read(
        QStringLiteral("SELECT %2, SUM(KRTOTAL), SUM(KSTOTAL) FROM %1 WHERE CID = ? AND DATEYM <= ? GROUP BY %2")
            .arg(table, keys),
        {cid, ym});
    const Money zero;
    while (r.next()) {
      if (pairs)
        rows.push_back(
            {cid, r.text(0), r.text(1), ym, Amount(zero), Amount(zero), Amount(r.money(2)), Amount(r.money(3))});
      else
        rows.push_back({cid, r.text(0), ym, Amount(zero), Amount(zero), Amount(r.money(1)), Amount(r.money(2))});
    }
  }
  InsertRows(table, rows,
             (pairs ? kPairKey : kAccountKey) +
                 QStringLiteral(" DO UPDATE SET KRRUI = excluded.KRRUI, KSRUI = excluded.KSRUI"));
}

// Writes a T_TUKIKAN row of the set: inserted, or its four amounts
// overwritten (monthOnly: only KRTOTAL and KSTOTAL).
void PutAccountRow(const QString& cid, const QString& account, const QString& ym, Money kr, Money ks, Money krRui,
                   Money ksRui, bool monthOnly = false) {
  InsertRows(QStringLiteral("T_TUKIKAN"), {{cid, account, ym, Amount(kr), Amount(ks), Amount(krRui), Amount(ksRui)}},
             kAccountKey + (monthOnly ? QStringLiteral(" DO UPDATE SET KRTOTAL = excluded.KRTOTAL, "
                                                       "KSTOTAL = excluded.KSTOTAL")
                                      : QStringLiteral(" DO UPDATE SET KRTOTAL = excluded.KRTOTAL, "
                                                       "KSTOTAL = excluded.KSTOTAL, KRRUI = excluded.KRRUI, "
                                                       "KSRUI = excluded.KSRUI")));
}

struct Totals {
  bool found = false;
  Money kr, ks, krRui, ksRui;
};

Totals AccountRow(const QString& cid, const QString& account, const QString& ym) {
  Totals t;
  db::Reader r = Db().read(QStringLiteral("SELECT KRTOTAL, KSTOTAL, KRRUI, KSRUI FROM T_TUKIKAN "
                                          "WHERE CID = ? AND KANKOCODE = ? AND DATEYM = ?"),
                           {cid, account, ym});
  if (r.next()) t = {true, r.money(0), r.money(1), r.money(2), r.money(3)};
  return t;
}

}  // namespace

Result msum_to_tukikanjo(const QString& cid, const QString& openYM, const QString& ym, const QString& koField,
                         const QString& kinField) {
  return Step("msum_to_tukikanjo", [&] {
    const auto side = SideOf(koField, kinField);
    if (!side) throw BadField(koField);
    WriteAccountMonth(cid, openYM, ym, *side, CollectSide(cid, ym, *side));
  });
}

Result msum_to_tukihojo(const QString& cid, const QString& openYM, const QString& ym, const QString& koField,
                        const QString& hoField, const QString& kinField) {
  return Step("msum_to_tukihojo", [&] {
    const auto side = SideOf(koField, kinField);
    if (!side || hoField != (*side == Side::Debit ? u"KRHOKOCODE" : u"KSHOKOCODE")) throw BadField(hoField);
    WritePairMonth(cid, openYM, ym, *side, CollectSide(cid, ym, *side));
  });
}

Result msum_update_tukikanjo(const QString& cid, const QString& ym) {
  return Step("msum_update_tukikanjo", [&] { UpdateCumulative(cid, ym, false, true); });
}
Result msum_update_tukihojo(const QString& cid, const QString& ym) {
  return Step("msum_update_tukihojo", [&] { UpdateCumulative(cid, ym, true, true); });
}
Result msum_update_tukikanjo0(const QString& cid, const QString& ym) {
  return Step("msum_update_tukikanjo0", [&] { UpdateCumulative(cid, ym, false, false); });
}
Result msum_update_tukihojo0(const QString& cid, const QString& ym) {
  return Step("msum_update_tukihojo0", [&] { UpdateCumulative(cid, ym, true, false); });
}

bool msum_new_tukikanjo(const QString& cid, const AccountOpening& record, const QString& openYM) {
  const Money kr = record.taikbn == u"0" ? record.kisyuzan : Money();
  const Money ks = record.taikbn == u"0" ? Money() : record.kisyuzan;
  return WriteTukikanTable(RowValues({cid, record.kocode, openYM, kr.toPlainString(), ks.toPlainString(),
                                      kr.toPlainString(), ks.toPlainString()}),
                           QStringLiteral("T_TUKIKAN"));
}

bool msum_new_tukihojo(const QString& cid, const SubAccountOpening& record, const QString& openYM) {
  const Money kr = record.taikbn == u"0" ? record.kisyuzan : Money();
  const Money ks = record.taikbn == u"0" ? Money() : record.kisyuzan;
  return WriteTukihojoTable(RowValues({cid, record.kankocode, record.hokocode, openYM, kr.toPlainString(),
                                       ks.toPlainString(), kr.toPlainString(), ks.toPlainString()}),
                            QStringLiteral("T_TUKIHOJO"));
}

Result msum_new_tukidata(const QString& cid, const QString& openYM) {
  Result opened = Step("msum_new_tukidata", [&] {
    std::vector<AccountOpening> accounts;
    {
      db::Reader r = Db().read(QStringLiteral(
          "SELECT KOCODE, TAIKBN, KISYUZAN FROM T_KANJO WHERE SIYOU = 'Y' AND "
          "((SYORIKBN = '0' AND KOCODE < '177' AND KISYUZAN <> 0) OR KOCODE = '353') ORDER BY KOCODE"));
      while (r.next()) accounts.push_back({r.text(0), r.text(1), r.money(2)});
    }
    std::vector<SubAccountOpening> subAccounts;
    {
      db::Reader r = Db().read(QStringLiteral("SELECT h.KANKOCODE, h.HOKOCODE, k.TAIKBN, h.KISYUZAN "
                                              "FROM T_HOJOKAMOKU h JOIN T_KANJO k ON k.KOCODE = h.KANKOCODE "
                                              "WHERE h.CID = ? ORDER BY h.KANKOCODE, h.HOKOCODE"),
                               {cid});
      while (r.next()) subAccounts.push_back({r.text(0), r.text(1), r.text(2), r.money(3)});
    }
    // The opening rows were deleted just before: a row that is refused
    // here is a fault, not an existing row to keep.
    const DbError refused(19, QStringLiteral("UNIQUE constraint failed"), true);
    for (const auto& a : accounts)
      if (!msum_new_tukikanjo(cid, a, openYM)) throw refused;
    for (const auto& s : subAccounts)
      if (!msum_new_tukihojo(cid, s, openYM)) throw refused;
  });
  if (!opened) return opened;
  if (Result r = msum_syukei(cid, openYM, openYM); !r) return r;
  return Step("msum_new_tukidata", [&] {
    // Every account and pair that has totals in any month gets an opening
    // row, so that its cumulative totals start from one.
    std::vector<QVariantList> accounts, pairs;
    const Money zero;
    {
      db::Reader r = Db().read(QStringLiteral("SELECT DISTINCT t.KANKOCODE FROM T_TUKIKAN t "
                                              "JOIN T_KANJO k ON k.KOCODE = t.KANKOCODE WHERE t.CID = ? "
                                              "AND k.SYORIKBN = '0' AND k.SIYOU = 'Y' AND k.KISYUZAN = 0"),
                               {cid});
      while (r.next())
        accounts.push_back({cid, r.text(0), openYM, Amount(zero), Amount(zero), Amount(zero), Amount(zero)});
    }
    {
      db::Reader r =
          Db().read(QStringLiteral("SELECT DISTINCT KANKOCODE, HOCODE FROM T_TUKIHOJO WHERE CID = ?"), {cid});
      while (r.next())
        pairs.push_back({cid, r.text(0), r.text(1), openYM, Amount(zero), Amount(zero), Amount(zero), Amount(zero)});
    }
    InsertRows(QStringLiteral("T_TUKIKAN"), accounts, kAccountKey + QStringLiteral(" DO NOTHING"));
    InsertRows(QStringLiteral("T_TUKIHOJO"), pairs, kPairKey + QStringLiteral(" DO NOTHING"));
  });
}

Result msum_syukei(const QString& cid, const QString& fromYM, const QString& toYM) {
  return Step("msum_syukei", [&] {
    const bool opening = IsOpeningMonth(toYM);
    // Phase 1: posting accounts into their summary account.
    std::vector<QVariantList> parents;
    {
      db::Reader r = Db().read(QStringLiteral("SELECT k.TOCODE, SUM(t.KRTOTAL), SUM(t.KSTOTAL) "
                                              "FROM T_KANJO k JOIN T_TUKIKAN t ON t.KANKOCODE = k.KOCODE "
                                              "WHERE k.SYORIKBN = '0' AND k.SIYOU = 'Y' AND t.CID = ? "
                                              "AND t.DATEYM BETWEEN ? AND ? GROUP BY k.TOCODE"),
                               {cid, fromYM, toYM});
      while (r.next()) {
        const Money kr = r.money(1), ks = r.money(2);
        parents.push_back({cid, r.text(0), toYM, Amount(kr), Amount(ks), Amount(opening ? kr : Money()),
                           Amount(opening ? ks : Money())});
      }
    }
    if (parents.empty()) return;
    InsertRows(QStringLiteral("T_TUKIKAN"), parents,
               kAccountKey + QStringLiteral(" DO UPDATE SET KRTOTAL = excluded.KRTOTAL, KSTOTAL = excluded.KSTOTAL, "
                                            "KRRUI = excluded.KRRUI, KSRUI = excluded.KSRUI"));

    // Phase 2: summary accounts into their parents, in ascending order of
    // the parent, so a summary account is complete before it is added on.
    std::vector<std::pair<QString, QString>> summaries;
    {
      db::Reader r = Db().read(QStringLiteral("SELECT KOCODE, TOCODE FROM T_KANJO WHERE SYORIKBN = '1' "
                                              "AND SIYOU = 'Y' AND TOCODE > '003' ORDER BY TOCODE, KOCODE"));
      while (r.next()) summaries.emplace_back(r.text(0), r.text(1));
    }
    const QString add = opening ? QStringLiteral(" DO UPDATE SET KRTOTAL = KRTOTAL + excluded.KRTOTAL, "
                                                 "KSTOTAL = KSTOTAL + excluded.KSTOTAL, "
                                                 "KRRUI = KRTOTAL + excluded.KRTOTAL, "
                                                 "KSRUI = KSTOTAL + excluded.KSTOTAL")
                                : QStringLiteral(" DO UPDATE SET KRTOTAL = KRTOTAL + excluded.KRTOTAL, "
                                                 "KSTOTAL = KSTOTAL + excluded.KSTOTAL");
    for (const auto& [summary, parent] : summaries) {
      Money kr, ks;
      {
        db::Reader r = Db().read(QStringLiteral("SELECT SUM(KRTOTAL), SUM(KSTOTAL) FROM T_TUKIKAN "
                                                "WHERE CID = ? AND KANKOCODE = ? AND DATEYM BETWEEN ? AND ?"),
                                 {cid, summary, fromYM, toYM});
        if (r.next()) {
          kr = r.money(0);  // a missing sum reads as 0
          ks = r.money(1);
        }
      }
      InsertRows(
          QStringLiteral("T_TUKIKAN"),
          {{cid, parent, toYM, Amount(kr), Amount(ks), Amount(opening ? kr : Money()), Amount(opening ? ks : Money())}},
          kAccountKey + add);
    }
  });
}

Result msum_misyobunrieki(const QString& cid, const QString& openYM, const QString& toYM) {
  return Step("msum_misyobunrieki", [&] {
    struct AssetRow {
      QString ym;
      Money kr, ks;
    };
    std::vector<AssetRow> assets;
    {
      db::Reader r = Db().read(QStringLiteral("SELECT DATEYM, KRTOTAL, KSTOTAL FROM T_TUKIKAN WHERE CID = ? "
                                              "AND KANKOCODE = ? AND DATEYM BETWEEN ? AND ? ORDER BY DATEYM"),
                               {cid, kAssetsTotal, openYM, toYM});
      while (r.next()) assets.push_back({r.text(0), r.money(1), r.money(2)});
    }
    for (const auto& a : assets) {
      const Money w = a.kr - a.ks;
      const Totals liabilities = AccountRow(cid, kLiabilitiesTotal, a.ym);
      const Money x = liabilities.ks - liabilities.kr;  // 0 when 176 has no row
      const Totals broughtForward = AccountRow(cid, kProfitBroughtForward, a.ym);
      const Money r1 = broughtForward.krRui, r2 = broughtForward.ksRui;
      Money d, c;
      if (w > x) c = w - x;
      else d = x - w;
      if (IsOpeningMonth(a.ym)) {
        d += r1;
        c += r2;
      }
      PutAccountRow(cid, kUndistributedProfit, a.ym, d, c, d, c);
      if (IsOpeningMonth(a.ym))
        PutAccountRow(cid, kProfitBroughtForward, openYM, r1, r2, r1, r2);
      else
        PutAccountRow(cid, kProfitOfPeriod, a.ym, d, c, Money(), Money(), true);
    }
  });
}

namespace {

// The sub-account cumulative totals at toYM that the sub-ledger reads, and
// the flags that say they are there.
Result CompleteSubAccountTotals(const QString& cid, const QString& openYM, const QString& toYM) {
  if (Result r = msum_update_tukihojo(cid, toYM); !r) return r;
  return UpdateTukiSimebi(cid, QStringLiteral("Hojo"), QStringLiteral("1"), openYM, toYM);
}

// Builds month m again from the journal lines (the opening month from the
// opening balances); a month before toYM gets its cumulative totals too.
Result RebuildMonth(const QString& cid, const QString& openYM, const QString& m, const QString& toYM) {
  Db().exec(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ? AND DATEYM = ?"), {cid, m});
  Db().exec(QStringLiteral("DELETE FROM T_TUKIHOJO WHERE CID = ? AND DATEYM = ?"), {cid, m});
  if (IsOpeningMonth(m)) return msum_new_tukidata(cid, m);
  // Each side's lines are read once and feed both tables.
  std::vector<LineGroup> debit, credit;
  Result collected = Step("msum_to_tukikanjo", [&] {
    debit = CollectSide(cid, m, Side::Debit);
    WriteAccountMonth(cid, openYM, m, Side::Debit, debit);
    credit = CollectSide(cid, m, Side::Credit);
    WriteAccountMonth(cid, openYM, m, Side::Credit, credit);
  });
  if (!collected) return collected;
  Result paired = Step("msum_to_tukihojo", [&] {
    WritePairMonth(cid, openYM, m, Side::Debit, debit);
    WritePairMonth(cid, openYM, m, Side::Credit, credit);
  });
  if (!paired) return paired;
  if (m == toYM) return Result();
  if (Result r = msum_update_tukikanjo0(cid, m); !r) return r;
  return msum_update_tukihojo0(cid, m);
}

// Every month after the first rebuilt month keeps month totals that are
// still right (it is either rebuilt or was current), but its cumulative
// totals include the rebuilt months: bring them up to date, the months
// after toYM included. A month marked current by an earlier run for a
// later month would otherwise keep a wrong balance, and a ledger that
// starts there (or at a later month without rows of its own) would
// carry it forward. toYM itself is done by the cumulative step at toYM.
Result RefreshLaterCumulatives(const QString& cid, const QStringList& rebuilt, const QString& toYM) {
  if (rebuilt.isEmpty()) return Result();
  QStringList later;
  {
    db::Reader rows =
        Db().read(QStringLiteral("SELECT DATEYM FROM T_TUKIKAN WHERE CID = ? AND DATEYM > ? "
                                 "UNION SELECT DATEYM FROM T_TUKIHOJO WHERE CID = ? AND DATEYM > ? ORDER BY 1"),
                  {cid, rebuilt.front(), cid, rebuilt.front()});
    while (rows.next()) later << rows.text(0);
  }
  for (const QString& m : later) {
    if (m == toYM || rebuilt.contains(m) || IsOpeningMonth(m)) continue;
    if (Result r = msum_update_tukikanjo0(cid, m); !r) return r;
    if (Result r = msum_update_tukihojo0(cid, m); !r) return r;
  }
  return Result();
}

// The summary accounts, valid at toYM only: their rows after the opening
// month go, then fromYM through the month before toYM is rolled up into
// one row there and toYM into its own; the undistributed profit follows
// and every account gets its cumulative totals at toYM.
Result RollUpAt(const QString& cid, const QString& fromYM, const QString& toYM, const QString& openYM) {
  Db().exec(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ? AND DATEYM > ? AND KANKOCODE IN "
                           "(SELECT KOCODE FROM T_KANJO WHERE SYORIKBN = '1' AND SIYOU = 'Y')"),
            {cid, openYM});
  if (fromYM != toYM) {
    if (Result r = msum_syukei(cid, fromYM, dates::AddMonthsToMonth(toYM, -1)); !r) return r;
  }
  if (Result r = msum_syukei(cid, toYM, toYM); !r) return r;
  if (Result r = msum_misyobunrieki(cid, openYM, toYM); !r) return r;
  return msum_update_tukikanjo(cid, toYM);
}

// Rows without any amount after the opening month are dropped; a row
// whose amounts merely add up to 0 (a negative opening balance against
// its movements) carries a balance and stays.
void DropEmptyAccountRows(const QString& cid, const QString& openYM) {
  Db().exec(QStringLiteral("DELETE FROM T_TUKIKAN WHERE CID = ? AND DATEYM > ? AND KRTOTAL = 0 AND "
                           "KSTOTAL = 0 AND KRRUI = 0 AND KSRUI = 0 AND KANKOCODE NOT IN ('152', '348', '353')"),
            {cid, openYM});
}

}  // namespace

Result msum_main(const QString& cid, const QString& fromYM, const QString& toYM, SubAccountTotals subAccounts) {
  const QString openYM = fromYM.left(4) + QStringLiteral("/00");
  const bool subLedger = subAccounts == SubAccountTotals::Complete;
  try {
    if (!IsSetId(cid)) throw Failure(5, QStringLiteral("无效的过程调用或参数（%1）").arg(cid));
    // Everything below succeeds together or leaves no trace: the totals,
    // the flags and the check month stay as they were for the next call.
    db::Savepoint run(Db(), QStringLiteral("msum_main"));

    QStringList months;
    int due = 0;
    if (Result r = msum_check_tukisime(cid, fromYM, toYM, months, due, subAccounts); !r) return r;
    if (due == 0) {
      if (months.value(1) == kNothingToDo && subLedger) {
        if (Result r = CompleteSubAccountTotals(cid, openYM, toYM); !r) return r;
      }
      run.release();
      return Result();
    }

    QStringList rebuilt;
    for (int i = 1; i < months.size() && !months[i].trimmed().isEmpty(); ++i) {
      if (Result r = RebuildMonth(cid, openYM, months[i], toYM); !r) return r;
      rebuilt << months[i];
    }
    if (Result r = RefreshLaterCumulatives(cid, rebuilt, toYM); !r) return r;
    if (Result r = RollUpAt(cid, fromYM, toYM, openYM); !r) return r;
    if (subLedger) {
      if (Result r = CompleteSubAccountTotals(cid, openYM, toYM); !r) return r;
    } else {
      if (Result r = UpdateTukiSimebi(cid, QStringLiteral("Hojo"), QStringLiteral("0"), openYM, toYM); !r) return r;
    }
    DropEmptyAccountRows(cid, openYM);
    Db().exec(QStringLiteral("UPDATE T_TUKISIMECHECK SET DATEYM = ? WHERE CID = ?"), {toYM, cid});
    if (Result r = UpdateTukiSimebi(cid, QStringLiteral("Kanjo"), QStringLiteral("1"), openYM, toYM); !r) return r;
    run.release();
    return Result();
  } catch (const Failure& e) {
    if (e.isDatabaseFileTrouble() && Db().inTransaction()) throw;
    Result failed;
    failed.addMessage(kMainFailed);
    return failed;
  }
}

}  // namespace quilbo::ledger
