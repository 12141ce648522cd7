#include "entry/day_store.h"

#include <QSet>
#include <algorithm>

#include "entry/day_vouchers_internal.h"
#include "ledger/amount_range.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/file_problem.h"
#include "platform/text/text_routines.h"

namespace quilbo::entry {

namespace {

const QChar kTab = u'\t';

// The day of the month of a 'yyyy/mm/dd' text, 1..31; the column KIN<d> is
// built from it only after this check.
int DayOfMonth(const QString& day) {
  const int d = day.right(2).toInt();
  if (day.size() != 10 || d < 1 || d > 31) throw Failure(kOwnError, QStringLiteral("日期不正确：") + day);
  return d;
}

QString KinColumn(int d) { return QStringLiteral("KIN%1").arg(d); }

// Where a step failed: the box names the step. A file held by another
// program, read-only or on a full disk is no fault of the step: inside a
// transaction that error goes on to the transaction's owner (the save
// offers to try again, or says what to do with the file).
template <typename Step>
Result RunStep(const QString& procedure, Step step) {
  try {
    return step();
  } catch (const Failure& e) {
    if (e.isDatabaseFileTrouble() && db::DbConnection().inTransaction()) throw;
    return Result::error(e, procedure);
  }
}

// The database file's own trouble (read-only, disk full, an I/O error) among the boxes of
// a failed step that caught it itself (the row writers, the month marks):
// the box that says what to do with the file, in place of the driver's text.
std::optional<Failure> FileProblemIn(const Result& r) {
  for (const Report& report : r.reports())
    if (report.kind == Report::Kind::StandardError)
      if (auto problem = db::DatabaseFileProblem(db::DbError(report.number, report.text), db::DbConnection().databasePath()))
        return problem;
  return std::nullopt;
}

// write_day_toran_data: every row's amount of the day, also 0.
Result write_day_toran_data(const QString& cid, const QList<CashRow>& rows, const QString& day) {
  return RunStep(QStringLiteral("write_day_toran_data"), [&] {
    const int d = DayOfMonth(day);
    const QString month = day.left(7);
    // One statement per row that cannot fail on an existing month row: a
    // new row has 0 on every other day; an existing one changes only the
    // day's column.
    QStringList kins, values;
    for (int k = 1; k <= 31; ++k) {
      kins << KinColumn(k);
      values << (k == d ? QStringLiteral("?") : QStringLiteral("0"));
    }
    const QString upsert = QStringLiteral(
                               "INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KMCODE, %1) VALUES (?, ?, ?, ?, %2) "
                               "ON CONFLICT (CID, KOCODE, DATEYM) DO UPDATE SET %3 = excluded.%3")
                               .arg(kins.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), KinColumn(d));
    for (const CashRow& row : rows)
      db::DbConnection().exec(
          upsert, {cid, text::TrimBlanks(row.kocode), month, text::TrimBlanks(row.kmcode), db::Bind(row.amount)});
    return Result();
  });
}

Result WriteLine(const QStringList& v) {
  return ledger::WriteSiMeisaiTable(ledger::RowValues(v), QStringLiteral("T_SI_MEISAI"));
}

// write_siwake_meisai_data12: one line per row with an amount, the row's
// account against its counter account.
Result write_siwake_meisai_data12(const QString& cid, const QList<CashRow>& rows, const DayVoucher& shown,
                                  int& lineNo) {
  return RunStep(QStringLiteral("write_siwake_meisai_data12"), [&] {
    const QString day = shown.denday;
    for (const CashRow& row : rows) {
      if (row.amount.isZero()) continue;
      const QString a = row.kocode.trimmed(), c = row.aicode.trimmed();
      if (c.isEmpty()) continue;
      const bool aDebit = text::LeadingNumber(row.taikbn) == 0.0;
      const QString amount = row.amount.toPlainString();
      const QStringList v = {shown.dencode,   LineNumberText(++lineNo),
                             cid,             day,
                             day.left(7),     QStringLiteral("0"),
                             aDebit ? a : c,  QString(),
                             "00",            "1",
                             "000",           "1",
                             "0",             amount,
                             amount,          aDebit ? c : a,
                             QString(),       aDebit ? c : a,
                             QString(),       "00",
                             "1",             "000",
                             "1",             "0",
                             amount,          amount,
                             aDebit ? a : c,  QString(),
                             row.tecode,      row.tekiyo,
                             QString()};
      if (Result written = WriteLine(v); !written) return written;
    }
    return Result();
  });
}

// The sub-account key of a transfer cell: the HOKOCODE of the account's
// sub-account with the cell's HOCODE; a loaded sub-account that is gone
// keeps its key.
QString SubAccountKey(db::Connection& c, const QString& cid, const QString& cell, const QString& kocode,
                      const QString& kept) {
  if (cell.trimmed().isEmpty()) return {};
  if (IsMissingAccountText(cell, kept)) return kept;
  QString rest;
  const QString hocode = text::SplitAtFirstSpace(cell, rest);
  db::Reader r =
      c.read(QStringLiteral("SELECT HOKOCODE FROM T_HOJOKAMOKU WHERE CID = ? AND KANKOCODE = ? AND HOCODE = ?"),
             {cid, kocode, hocode});
  if (!r.next()) throw Failure(kOwnError, QStringLiteral("辅助科目“%1”不存在。").arg(cell.trimmed()));
  return r.text(0).trimmed();
}

// write_siwake_meisai_data3: one line per transfer row naming a debit account.
Result write_siwake_meisai_data3(const QString& cid, const QList<TransferRow>& rows, const DayVoucher& shown,
                                 int& lineNo) {
  return RunStep(QStringLiteral("write_siwake_meisai_data3"), [&] {
    db::Connection& c = db::DbConnection();
    QHash<QString, QString> tekino;  // TENAME -> TEKINO, the first of each name
    {
      db::Reader r = c.read(QStringLiteral("SELECT TEKINO, TENAME FROM T_TEKIYO WHERE CID = ? ORDER BY TEKINO"), {cid});
      while (r.next()) {
        const QString name = r.text(1).trimmed();
        if (!tekino.contains(name)) tekino.insert(name, r.text(0).trimmed());
      }
    }
    const QString day = shown.denday;
    for (const TransferRow& row : rows) {
      if (row.debit.trimmed().isEmpty()) continue;
      const QString kr = row.krkocode.trimmed(), ks = row.kskocode.trimmed();
      const QString krHo = SubAccountKey(c, cid, row.debitSub, kr, row.keptKrHo);
      const QString ksHo = SubAccountKey(c, cid, row.creditSub, ks, row.keptKsHo);
      const QString amount = row.amount.value_or(Money()).toPlainString();
      const QString tekiyo = row.tekiyo.trimmed();
      const QString tecode = tekiyo.isEmpty() ? QString() : tekino.value(tekiyo);
      const QStringList v = {shown.dencode,  LineNumberText(++lineNo),
                             cid,            day,
                             day.left(7),    QStringLiteral("1"),
                             kr,             krHo,
                             "00",           "5",
                             "000",          "0",
                             "0",            amount,
                             amount,         ks,
                             ksHo,           ks,
                             ksHo,           "00",
                             "5",            "000",
                             "0",            "0",
                             amount,         amount,
                             kr,             krHo,
                             tecode,         row.tekiyo,
                             row.ptcode()};
      if (Result written = WriteLine(v); !written) return written;
    }
    return Result();
  });
}

Result MarkMonthStale(const QString& cid, const QString& day) {
  const QString m = day.left(7);
  if (Result r = ledger::UpdateTukiSimebi(cid, QStringLiteral("Kanjo"), QStringLiteral("0"), m, m); !r) return r;
  return ledger::UpdateTukiSimebi(cid, QStringLiteral("Hojo"), QStringLiteral("0"), m, m);
}

QString SubAccountText(db::Connection& c, const QString& cid, const QString& kocode, const QString& hokocode,
                       QString& kept) {
  kept.clear();
  if (hokocode == u"0") return {};
  db::Reader r =
      c.read(QStringLiteral("SELECT HOCODE, HONAME FROM T_HOJOKAMOKU WHERE CID = ? AND KANKOCODE = ? AND HOKOCODE = ?"),
             {cid, kocode, hokocode});
  if (r.next()) return r.text(0).trimmed() + QLatin1Char(' ') + r.text(1).trimmed();
  kept = hokocode;
  return MissingAccountText(hokocode);
}

struct AccountRow {
  QString kocode;
  bool keepsSubAccounts = false;
};

}  // namespace

Result set_cmbTekiyo(const QString& cid, QString& list) {
  return RunStep(QStringLiteral("set_cmbTekiyo"), [&] {
    QString out = list + kTab;
    db::Reader r = db::DbConnection().read(QStringLiteral("SELECT TENAME FROM T_TEKIYO WHERE CID = ?"), {cid});
    while (r.next()) out += r.text(0).trimmed() + kTab;
    list = out;
    return Result();
  });
}

Result set_cmbKamoku(QString& list, QStringList& codes, QStringList& names) {
  return RunStep(QStringLiteral("set_cmbKamoku"), [&] {
    QString out(kTab);
    QStringList c, n;
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT KMCODE, KANNAME FROM T_KANJO WHERE SYORIKBN = '0' AND SIYOU = 'Y' "
                       "AND TRIM(COALESCE(KMCODE, '')) <> '' AND TRIM(COALESCE(KANNAME, '')) <> '' ORDER BY KMCODE"));
    while (r.next()) {
      c << r.text(0).trimmed();
      n << r.text(1).trimmed();
      out += c.last() + QLatin1Char(' ') + n.last() + kTab;
    }
    list = out;
    codes = c;
    names = n;
    return Result();
  });
}

Result set_cmbIkkatuSiwake(const QString& cid, QString& list, QList<JournalPattern>& patterns) {
  return RunStep(QStringLiteral("set_cmbIkkatuSiwake"), [&] {
    QString out(kTab);
    QList<JournalPattern> p;
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT KRCODE, KSCODE, SINAME, TENAME, SETID, SETPT FROM T_SI_PATTERN WHERE CID = ?"), {cid});
    while (r.next()) {
      p << JournalPattern{r.text(0).trimmed(), r.text(1).trimmed(), r.text(2).trimmed(),
                          r.text(3),           r.text(4).trimmed(), r.text(5)};
      out += p.last().item() + kTab;
    }
    list = out;
    patterns = p;
    return Result();
  });
}

Result ReadSheetLists(const QString& cid, SheetLists& lists) {
  SheetLists l;
  if (Result r = set_cmbTekiyo(cid, l.descriptions); !r) return r;
  if (Result r = set_cmbKamoku(l.accounts, l.accountCodes, l.accountNames); !r) return r;
  if (Result r = set_cmbIkkatuSiwake(cid, l.patterns, l.patternRows); !r) return r;
  lists = l;
  return Result();
}

Result set_cmbHojokamoku(const QString& cid, const QString& kocode, QString& list) {
  return RunStep(QStringLiteral("set_cmbHojokamoku"), [&] {
    QString out;
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT HOCODE, HONAME FROM T_HOJOKAMOKU WHERE CID = ? AND KANKOCODE = ? ORDER BY HOCODE"),
        {cid, kocode});
    while (r.next()) out += r.text(0).trimmed() + QLatin1Char(' ') + r.text(1).trimmed() + kTab;
    list = out;
    return Result();
  });
}

Result SubAccountListFor(const QString& cid, const QString& kmcode, const QString& kanname, QString& list) {
  AccountRow account;
  Result read = RunStep(QStringLiteral("set_spread_Hojokamoku"), [&] {
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT KOCODE, HOJOSET, HOSETNO FROM T_KANJO WHERE KMCODE = ? AND KANNAME = ?"),
        {kmcode, kanname});
    if (r.next())
      account = {r.text(0).trimmed(), r.text(1).trimmed() == u"Y" && r.text(2).trimmed() == u"N"};
    return Result();
  });
  if (!read) return read;
  if (!account.keepsSubAccounts) {
    list.clear();
    return Result();
  }
  return set_cmbHojokamoku(cid, account.kocode, list);
}

Result return_KanjoKoCode(const QString& kmcode, const QString& kanname, QString& kocode) {
  QString out;
  Result read = RunStep(QStringLiteral("return_KanjoKoCode"), [&] {
    db::Reader r = db::DbConnection().read(QStringLiteral("SELECT KOCODE FROM T_KANJO WHERE KMCODE = ? AND KANNAME = ?"),
                                           {kmcode, kanname});
    if (r.next()) out = r.text(0).trimmed();
    return Result();
  });
  kocode = out;
  return read;
}

Result return_KanjoKMCode(const QString& kocode, QString& kmcode) {
  QString out;
  Result read = RunStep(QStringLiteral("return_KanjoKMCode"), [&] {
    db::Reader r = db::DbConnection().read(QStringLiteral("SELECT KMCODE FROM T_KANJO WHERE KOCODE = ?"), {kocode});
    if (r.next()) out = r.text(0).trimmed();
    return Result();
  });
  kmcode = out;
  return read;
}

Result ReadAccountInfo(QHash<QString, AccountInfo>& out) {
  return RunStep(QStringLiteral("CalcDayTotals"), [&] {
    QHash<QString, AccountInfo> m;
    db::Reader r = db::DbConnection().read(QStringLiteral("SELECT KOCODE, KMCODE, TAIKBN FROM T_KANJO"));
    while (r.next()) m.insert(r.text(0).trimmed(), AccountInfo{r.text(1).trimmed(), r.text(2).trimmed()});
    out = m;
    return Result();
  });
}

namespace {
// One saved line of the shown voucher, as both the grid's rows and the rows
// off the grid read it.
struct SavedLine {
  QString kr, ks;  // the debited and credited accounts
  Money amount;
  QString tekiyo, tecode;
};

// The shown voucher's saved lines, in their order on the voucher.
QList<SavedLine> ReadSavedLines(db::Connection& c, const QString& cid, const QString& dencode) {
  QList<SavedLine> lines;
  db::Reader r = c.read(QStringLiteral("SELECT KRKOCODE, KSKOCODE, KRKIN, TEKIYO, TECODE FROM T_SI_MEISAI "
                                       "WHERE CID = ? AND DENCODE = ? AND SISYU = '0' ORDER BY DENMENO"),
                        {cid, dencode});
  while (r.next())
    lines << SavedLine{r.text(0).trimmed(), r.text(1).trimmed(), r.money(2), r.text(3).trimmed(), r.text(4).trimmed()};
  return lines;
}

// The day's saved cash lines whose account is not among the grid's rows: it
// was switched off the grid, taken out of use, or deleted from the chart
// after the day was saved. Saving the day writes its lines again from the
// grids only, so each such account gets a row of its own (its amount and
// description those of its lines, its name "没有科目" when it left the
// chart), and the line is kept instead of being dropped behind the user's
// back. A line's account is the side that is not a cash-grid counter
// account; its grid is the account's own (DAIBUN), or for an account gone
// from the chart the side the cash stands on (debited: receipts).
QList<CashRow> SavedRowsOffTheGrid(db::Connection& c, bool receipts, const QList<SavedLine>& saved,
                                   const QList<CashRow>& listed) {
  struct Chart {
    QString name, kmcode, daibun;
  };
  QHash<QString, Chart> chart;
  QSet<QString> counters;
  {
    db::Reader r = c.read(QStringLiteral("SELECT KOCODE, KANNAME, KMCODE, DAIBUN, AICODE FROM T_KANJO"));
    while (r.next()) {
      const QString daibun = r.text(3).trimmed();
      chart.insert(r.text(0).trimmed(), {r.text(1).trimmed(), r.text(2).trimmed(), daibun});
      if (daibun == u"1" || daibun == u"2" || daibun == u"3") counters.insert(r.text(4).trimmed());
    }
  }
  QSet<QString> shownAccounts;
  for (const CashRow& row : listed) shownAccounts.insert(row.kocode);
  QList<CashRow> out;
  for (const SavedLine& line : saved) {
    const QString& kr = line.kr;
    const QString& ks = line.ks;
    const bool cashDebited = counters.contains(kr);
    if (cashDebited == counters.contains(ks)) continue;
    const QString account = cashDebited ? ks : kr;
    if (shownAccounts.contains(account)) continue;
    const auto known = chart.constFind(account);
    const bool gone = known == chart.constEnd();
    const QString daibun = gone ? QString() : known->daibun;
    const bool onReceipts =
        (daibun == u"1" || daibun == u"2" || daibun == u"3") ? daibun == u"1" : cashDebited;
    if (onReceipts != receipts) continue;
    auto same = std::find_if(out.begin(), out.end(), [&](const CashRow& row) { return row.kocode == account; });
    if (same != out.end()) {
      same->amount += line.amount;
      continue;
    }
    CashRow row;
    row.name = gone || known->name.isEmpty() ? MissingAccountText(account) : known->name;
    // Never Null: the day amounts keep the code in a column that refuses it.
    row.kmcode = gone || known->kmcode.isNull() ? QStringLiteral("") : known->kmcode;
    row.kocode = account;
    row.aicode = cashDebited ? kr : ks;
    // The side the line was saved on, so that saving writes it back alike.
    row.taikbn = cashDebited ? QStringLiteral("1") : QStringLiteral("0");
    row.amount = line.amount;
    row.tekiyo = line.tekiyo;
    row.tecode = line.tecode;
    out << row;
  }
  return out;
}
}  // namespace

Result ReadCashRows(const QString& cid, CashGrid grid, const DayVoucher& shown, QList<CashRow>& rows) {
  return RunStep(QStringLiteral("set_spread_sheet12"), [&] {
    db::Connection& c = db::DbConnection();
    const bool receipts = grid == CashGrid::Receipts;
    const int d = DayOfMonth(shown.denday);
    QList<CashRow> out;
    {
      db::Reader r = c.read(
          QStringLiteral("SELECT KANNAME, KOCODE, KMCODE, AICODE, TAIKBN FROM T_KANJO WHERE SIYOU = 'Y' "
                         "AND TRIM(COALESCE(KANNAME, '')) <> '' AND COALESCE(JUN, 0) <> 0 "
                         "AND COALESCE(KISYUMKBN, '') NOT IN ('1', '2') AND DAIBUN IN (?, ?) ORDER BY KOCODE, JUN"),
          {receipts ? QStringLiteral("1") : QStringLiteral("2"), receipts ? QStringLiteral("dummy") : QStringLiteral("3")});
      while (r.next()) {
        CashRow row;
        row.name = r.text(0).trimmed();
        row.kocode = r.text(1).trimmed();
        row.kmcode = r.text(2).trimmed();
        row.aicode = r.text(3).trimmed();
        row.taikbn = r.text(4).trimmed();
        out << row;
      }
    }
    QHash<QString, Money> amounts;
    {
      db::Reader r =
          c.read(QStringLiteral("SELECT KOCODE, %1 FROM T_DAY_TORAN WHERE CID = ? AND DATEYM = ?").arg(KinColumn(d)),
                 {cid, shown.denday.left(7)});
      while (r.next()) amounts.insert(r.text(0).trimmed(), r.money(1));
    }
    const QList<SavedLine> saved = ReadSavedLines(c, cid, shown.dencode);
    QHash<QString, std::pair<QString, QString>> lines;  // account -> TEKIYO, TECODE of its first cash line
    for (const SavedLine& line : saved) {
      const QString& account = receipts ? line.ks : line.kr;
      if (!lines.contains(account)) lines.insert(account, {line.tekiyo, line.tecode});
    }
    for (CashRow& row : out) {
      row.amount = amounts.value(row.kocode);
      if (auto it = lines.constFind(row.kocode); it != lines.constEnd()) {
        row.tekiyo = it->first;
        row.tecode = it->second;
      }
    }
    out << SavedRowsOffTheGrid(c, receipts, saved, out);
    rows = out;
    return Result();
  });
}

namespace {
// One saved transfer line of the shown day, its texts trimmed.
struct SavedTransfer {
  QString kr, krHo, ks, ksHo, tekiyo, ptcode;
  Money amount;
};

// The day's transfer lines (SISYU "1"), in voucher and line order.
QList<SavedTransfer> ReadSavedTransfers(db::Connection& c, const QString& cid, const DayVoucher& shown) {
  QList<SavedTransfer> saved;
  db::Reader r = c.read(QStringLiteral("SELECT KRKOCODE, KRHOKOCODE, KSKOCODE, KSHOKOCODE, KRKIN, TEKIYO, ptcode "
                                       "FROM T_SI_MEISAI WHERE CID = ? AND DATEYM = ? AND SIDAY = ? AND SISYU = '1' "
                                       "ORDER BY DENCODE, DENMENO"),
                        {cid, shown.denday.left(7), shown.denday});
  while (r.next())
    saved << SavedTransfer{r.text(0).trimmed(), r.text(1).trimmed(), r.text(2).trimmed(), r.text(3).trimmed(),
                           r.text(5).trimmed(), r.text(6).trimmed(), r.money(4)};
  return saved;
}

// The chart rows of the transfer lines' accounts, each read once, and what
// the grid shows of them.
class TransferAccounts {
 public:
  // A sub-account list that cannot be read leaves its box in subListFailure.
  TransferAccounts(db::Connection& c, const QString& cid, const SheetLists& lists, Result& subListFailure)
      : c_(c), cid_(cid), lists_(lists), subListFailure_(subListFailure) {}

  // The account's KMCODE, empty when it left the chart.
  QString kmcode(const QString& kocode) { return account(kocode).kmcode; }

  // "KMCODE KANNAME" as the account list has it; the code with "没有科目"
  // for an account gone from the chart or the list; empty for no account.
  QString text(const QString& kocode) {
    if (kocode.isEmpty()) return {};
    const QString km = kmcode(kocode);
    if (km.isEmpty()) return MissingAccountText(kocode);
    const qsizetype i = lists_.accountCodes.indexOf(km);
    if (i < 0) return MissingAccountText(km);
    return lists_.accountCodes[i] + QLatin1Char(' ') + lists_.accountNames[i];
  }

  // The sub-account list of an account that keeps sub-accounts, else empty.
  QString subList(const QString& kocode) {
    Account& a = account(kocode);
    if (!a.keeps) return {};
    if (!a.subListRead) {
      if (Result r = set_cmbHojokamoku(cid_, kocode, a.subList); !r) {
        subListFailure_ = r;
        throw Failure(kOwnError, QStringLiteral("辅助科目读取失败。"));
      }
      a.subListRead = true;
    }
    return a.subList;
  }

 private:
  struct Account {
    QString kmcode;
    bool keeps = false;
    QString subList;
    bool subListRead = false;
  };

  Account& account(const QString& kocode) {
    auto it = accounts_.find(kocode);
    if (it != accounts_.end()) return *it;
    Account a;
    db::Reader r = c_.read(QStringLiteral("SELECT KMCODE, HOJOSET, HOSETNO FROM T_KANJO WHERE KOCODE = ?"), {kocode});
    if (r.next()) {
      a.kmcode = r.text(0).trimmed();
      a.keeps = r.text(1).trimmed() == u"Y" && r.text(2).trimmed() == u"N";
    }
    return *accounts_.insert(kocode, a);
  }

  db::Connection& c_;
  const QString cid_;
  const SheetLists& lists_;
  Result& subListFailure_;
  QHash<QString, Account> accounts_;
};

// The pattern whose two codes give the line's stored ptcode; where two
// patterns run together alike, the one naming the line's accounts. Null
// for a line without a ptcode or whose pattern is gone.
const JournalPattern* PatternOfLine(const SavedTransfer& l, const SheetLists& lists, TransferAccounts& accounts) {
  if (l.ptcode.isEmpty()) return nullptr;
  const JournalPattern* chosen = nullptr;
  for (const JournalPattern& p : lists.patternRows) {
    if (p.ptcode() != l.ptcode) continue;
    if (!chosen) chosen = &p;
    if (p.krcode == accounts.kmcode(l.kr) && p.kscode == accounts.kmcode(l.ks)) return &p;
  }
  return chosen;
}

// One saved line as the transfer grid's row shows it.
LoadedTransfer TransferOfLine(db::Connection& c, const QString& cid, const SavedTransfer& l, const SheetLists& lists,
                              TransferAccounts& accounts) {
  LoadedTransfer t;
  TransferRow& row = t.row;
  if (const JournalPattern* pattern = PatternOfLine(l, lists, accounts)) {
    row.pattern = pattern->item();
    row.patternKr = pattern->krcode;
    row.patternKs = pattern->kscode;
  }
  row.debit = accounts.text(l.kr);
  row.credit = accounts.text(l.ks);
  if (!l.krHo.isEmpty()) {
    t.debitSubListed = true;
    t.debitSubList = accounts.subList(l.kr);
    row.debitSub = SubAccountText(c, cid, l.kr, l.krHo, row.keptKrHo);
  }
  if (!l.ksHo.isEmpty()) {
    t.creditSubListed = true;
    t.creditSubList = accounts.subList(l.ks);
    row.creditSub = SubAccountText(c, cid, l.ks, l.ksHo, row.keptKsHo);
  }
  row.amount = l.amount;
  row.tekiyo = l.tekiyo;
  row.krkocode = l.kr;
  row.kskocode = l.ks;
  return t;
}
}  // namespace

Result ReadTransferLines(const QString& cid, const DayVoucher& shown, const SheetLists& lists,
                         QList<LoadedTransfer>& lines) {
  // A sub-account list that cannot be read gives its own box first.
  Result subLists;
  Result read = RunStep(QStringLiteral("set_start_spread"), [&] {
    db::Connection& c = db::DbConnection();
    TransferAccounts accounts(c, cid, lists, subLists);
    QList<LoadedTransfer> out;
    for (const SavedTransfer& l : ReadSavedTransfers(c, cid, shown)) out << TransferOfLine(c, cid, l, lists, accounts);
    lines = out;
    return Result();
  });
  if (!read) return subLists.add(read);
  return read;
}

namespace {

Result SaveDayInOneTransaction(const QString& cid, const DaySave& in, Money& closing) {
  if (Result refusal = CheckCashRows(in.receipts, in.payments); !refusal) return refusal;
  if (Result refusal = CheckTransferRows(in.transfers); !refusal) return refusal;
  if (Result refusal = CheckAmountRanges(in.receipts, in.payments, in.transfers); !refusal) return refusal;
  const QString procedure = QStringLiteral("cmdTouroku_Click");
  // The boxes to show, in order: a failure's, or those of a step that went on.
  Result result;
  try {
    db::Connection& c = db::DbConnection();
    db::Transaction t(c);
    const DayVoucher& shown = in.voucher;
    const QString day = shown.denday;
    // The opening balance as it stands now, not as it was when the day was shown.
    const VoucherLookup current = FindDayVoucher(cid, VoucherColumn::DENCODE, shown.dencode);
    if (current.found < 1 || current.voucher.denday != day)
      throw Failure(kOwnError, QStringLiteral("这个凭证不存在。"));
    QHash<QString, AccountInfo> accounts;
    if (!result.add(ReadAccountInfo(accounts))) return result;
    QList<Money> receipts, payments;
    for (const CashRow& r : in.receipts) receipts << r.amount;
    for (const CashRow& r : in.payments) payments << r.amount;
    const DayTotals totals = CalcDayTotals(receipts, payments, in.transfers, in.cashAccount, current.voucher.ydayzan,
                                           [&](const QString& k) { return accounts.contains(k) ? &accounts[k] : nullptr; });
    if (Result refusal = CheckDayTotals(totals); !refusal) return result.add(refusal);

    ledger::DaySaveCheck ranges(c, cid, shown.dencode);
    if (!result.add(write_day_toran_data(cid, in.receipts, day)) ||
        !result.add(write_day_toran_data(cid, in.payments, day)))
      return result;
    c.exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = ? AND DENCODE = ?"), {cid, shown.dencode});
    int lineNo = 0;
    result.addGoingOn(get_siwake_meisai_MaxNo(cid, shown.dencode, lineNo));
    if (!result.add(write_siwake_meisai_data12(cid, in.receipts, shown, lineNo)) ||
        !result.add(write_siwake_meisai_data12(cid, in.payments, shown, lineNo)) ||
        !result.add(write_siwake_meisai_data3(cid, in.transfers, shown, lineNo)))
      return result;
    c.exec(QStringLiteral("UPDATE T_SIWAKE SET KESSAN = '1', DAYZAN = ?, RATE = ? WHERE CID = ? AND DENCODE = ?"),
           {db::Bind(totals.closing), db::Bind(in.rate), cid, shown.dencode});
    if (!result.add(CarryDayBalance(cid, day))) return result;
    if (!result.add(MarkMonthStale(cid, day))) return result;
    // The later days' balances and the set's totals this save leads to.
    if (auto outside = ranges.check(day))
      return result.add(Result::refused(*outside + QStringLiteral("\n这一天没有保存。")));
    t.commit();
    ranges.kept();
    closing = totals.closing;
  } catch (const Failure& e) {
    // Another program holding the file comes back as the question to try
    // again (Result::error); the file's own trouble is one box that names
    // it and what to do.
    if (auto problem = db::DatabaseFileProblem(e, db::DbConnection().databasePath()))
      result.addMessage(problem->text());
    else result.addError(e, procedure);
  } catch (const MoneyOverflow&) {
    result.add(DayTotalsOverflow());
  }
  return result;
}

}  // namespace

Result SaveDay(const QString& cid, const DaySave& in, Money& closing) {
  Result result = SaveDayInOneTransaction(cid, in, closing);
  // Rolled back by a failure (neither refused nor kept out by another
  // program): one box that names the file and what to do.
  if (!result && !result.isDatabaseInUse() && result.refusal().isEmpty())
    if (auto problem = FileProblemIn(result)) result = Result().addMessage(problem->text());
  return result;
}

Result VoucherHasLines(const QString& cid, const QString& dencode, bool& hasLines) {
  try {
    hasLines =
        db::DbConnection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ? AND DENCODE = ?"), {cid, dencode})
            .toLongLong() > 0;
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("cmdDelete_Click"));
  }
}

Result ReadDayContent(const QString& cid, const DayVoucher& voucher, DayContent& out) {
  DayContent day;
  day.voucher = voucher;
  Result result;
  if (!result.add(ReadSheetLists(cid, day.lists)) || !result.add(ReadAccountInfo(day.accounts)) ||
      !result.add(ReadCashRows(cid, CashGrid::Receipts, voucher, day.receipts)) ||
      !result.add(ReadCashRows(cid, CashGrid::Payments, voucher, day.payments)) ||
      !result.add(ReadTransferLines(cid, voucher, day.lists, day.transfers)))
    return result;
  out = day;
  return result;
}

Result ClearDay(const QString& cid, const DayVoucher& shown, DayContent& emptied) {
  try {
    db::Connection& c = db::DbConnection();
    db::Transaction t(c);
    const QString day = shown.denday;
    const int d = DayOfMonth(day);
    c.exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = ? AND DENCODE = ?"), {cid, shown.dencode});
    c.exec(QStringLiteral("UPDATE T_SIWAKE SET KESSAN = '0', DAYZAN = YDAYZAN, RATE = 0 WHERE CID = ? AND DENCODE = ?"),
           {cid, shown.dencode});
    if (Result r = CarryDayBalance(cid, day); !r) return r;
    c.exec(QStringLiteral("UPDATE T_DAY_TORAN SET %1 = 0 WHERE CID = ? AND DATEYM = ?").arg(KinColumn(d)),
           {cid, day.left(7)});
    // The emptied day as it now stands, for the sheet to show once the
    // clear is kept.
    const VoucherLookup now = FindDayVoucher(cid, VoucherColumn::DENCODE, shown.dencode);
    if (now.found != 1) throw Failure(kOwnError, QStringLiteral("这个凭证不存在。"));
    DayContent content;
    Result read = ReadDayContent(cid, now.voucher, content);
    if (!read) return read;
    if (Result r = MarkMonthStale(cid, day); !r) return r;
    t.commit();
    emptied = content;
    return read;
  } catch (const Failure& e) {
    return Result::error(e, QStringLiteral("cmdDelete_Click"));
  }
}

}  // namespace quilbo::entry
