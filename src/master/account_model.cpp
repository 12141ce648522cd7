/*
 * Reads one account of the chart with the names of its parent node and summary account, its
 * sub-accounts, and any other account holding the same account code. It also stores the editor's
 * result. The readers run inside ResultOf, so a Failure comes back as a Result naming the caller's
 * procedure. StoreAccountEdit runs save_data, the pattern carry, the sub-account replacement and
 * both month-closing updates in one transaction, reading the stored account before save_data
 * overwrites it.
 */
#include "master/account_model.h"

#include "ledger/books_record.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "master/edit_lists.h"
#include "platform/db/connection.h"

namespace quilbo::master {

namespace {
// The procedure StoreAccountEdit's catch names when a thrown Failure escapes its steps.
const QString kProcedure = QStringLiteral("update_kanjo_data");
}

namespace {

// Makes three reads: the account row, then the names of the rows whose KOCODE equals its BUNCODE
// and its TOCODE. It returns nullopt only when the first read finds no row.
std::optional<AccountRecord> AccountRecordOf(const QString& kocode) {
  db::Connection& c = db::DbConnection();
  AccountRecord rec;
  {
    db::Reader r = c.read(QStringLiteral("SELECT KOCODE, KMCODE, KANNAME, JUN, HOJOSET, TAIKBN, KISYUZAN, SYORIKBN, "
                                         "SIYOU, BUNCODE, TOCODE FROM T_KANJO WHERE KOCODE = ?"),
                          {kocode});
    if (!r.next()) return std::nullopt;
    rec.account.kocode = r.text(0);
    rec.account.kmcode = r.text(1);
    rec.account.kanname = r.text(2);
    rec.account.jun = r.integer(3);
    rec.account.hojoset = r.text(4);
    rec.account.taikbn = r.text(5);
    rec.kisyuzan = r.money(6);
    rec.syorikbn = r.text(7);
    rec.siyou = r.text(8);
    rec.buncode = r.text(9);
    rec.tocode = r.text(10);
  }
  // Set before the TOCODE lookup, so an account whose summary code matches no row keeps its own
  // name here.
  rec.summaryName = rec.account.kanname;
  {
    db::Reader r = c.read(QStringLiteral("SELECT KANNAME FROM T_KANJO WHERE KOCODE = ?"), {rec.buncode});
    if (r.next()) rec.parentName = r.text(0);
  }
  {
    db::Reader r = c.read(QStringLiteral("SELECT KANNAME FROM T_KANJO WHERE KOCODE = ?"), {rec.tocode});
    if (r.next()) rec.summaryName = r.text(0);
  }
  return rec;
}

}  // namespace

Result ReadAccountRecord(const QString& kocode, std::optional<AccountRecord>& record, const QString& procedure) {
  // Cleared first, so a failed read leaves nullopt rather than a record from an earlier call.
  record.reset();
  return ResultOf(procedure, [&] { record = AccountRecordOf(kocode); });
}

Result ReadSubAccounts(const QString& cid, const QString& kocode, std::vector<SubAccount>& subAccounts,
                       const QString& procedure) {
  return ResultOf(procedure, [&] {
    std::vector<SubAccount> out;
    db::Reader r = db::DbConnection().read(
        QStringLiteral("SELECT HOKOCODE, HOCODE, HONAME, KISYUZAN FROM T_HOJOKAMOKU WHERE CID = ? AND KANKOCODE = ? "
                       "ORDER BY HOKOCODE"),
        {cid, kocode});
    while (r.next()) out.push_back({r.text(0), r.text(1), r.text(2), r.money(3)});
    subAccounts = std::move(out);
  });
}

bool NoSubAccountsByCode(const QString& kmcode) {
  // Plain QString comparison is lexical: "8" and "800" fall inside, while "8001" and an empty code
  // fall outside.
  return kmcode >= QStringLiteral("500") && kmcode <= QStringLiteral("800");
}

Result OtherAccountWithCode(const QString& kmcode, const QString& ownKocode, QString& other,
                            const QString& procedure) {
  other.clear();
  return ResultOf(procedure, [&] {
    // There is no ORDER BY, so with several other holders the first one the reader yields is
    // reported. The caller's own account is skipped, so an empty result means no other account
    // uses the code.
    db::Reader r = db::DbConnection().read(QStringLiteral("SELECT KOCODE FROM T_KANJO WHERE KMCODE = ?"), {kmcode});
    while (r.next()) {
      if (r.text(0) != ownKocode) {
        other = r.text(0);
        break;
      }
    }
  });
}

QString OpeningMonth() {
  const QString kisyu = ledger::ReadBooksRecordCopy().kisyu;
  // The month key both UpdateTukiSimebi calls receive as the opening month.
  return kisyu.left(4) + QStringLiteral("/00");
}

Result StoreAccountEdit(const QString& cid, const AccountEdit& edit, ChartAccount& storedAccount) {
  try {
    db::Connection& c = db::DbConnection();
    db::Transaction t(c);
    // Read inside the transaction and before save_data, because the old KMCODE and HOJOSET are
    // still needed after the row is overwritten.
    const ChartAccount stored = ReadChartAccount(edit.account.kocode);
    if (stored.kocode.isEmpty())
      throw Failure(3021, QStringLiteral("没有当前记录：科目 %1 不在科目表中").arg(edit.account.kocode));
    ChartAccount account = edit.account;
    // Sub-accounts that were never shown keep their stored flag as well.
    if (!edit.replaceSubAccounts) account.hojoset = stored.hojoset;
    // A failing save_data returns its own box, and leaving without commit leaves the transaction
    // uncommitted.
    if (Result r = save_data(cid, account, QStringLiteral("Y")); !r) return r;

    // The journal patterns name accounts by their account code: a pattern
    // naming the old code follows the account to its new one.
    if (!stored.kmcode.isEmpty() && !account.kmcode.isEmpty() && stored.kmcode != account.kmcode) {
      CarryAccountCodeIntoPatterns(cid, stored.kmcode, account.kmcode);
    }

    if (edit.replaceSubAccounts) {
      // Every row of the account in the set is removed before rewriting, so rows dropped from the
      // grid disappear. An edit whose rows all have blank names leaves none.
      c.exec(QStringLiteral("DELETE FROM T_HOJOKAMOKU WHERE CID = ? AND KANKOCODE = ?"), {cid, account.kocode});
      for (const SubAccount& s : edit.subAccounts) {
        if (s.honame.trimmed().isEmpty()) continue;
        if (Result r = ledger::WriteHojoKamokuTable(
                ledger::RowValues({cid, account.kocode, s.hokocode, s.hocode, s.honame, s.kisyuzan.toPlainString()}),
                QStringLiteral("T_HOJOKAMOKU"));
            !r)
          return r;
      }
    }

    const QString openYM = OpeningMonth();
    // Marks the opening month's account totals ("Kanjo") and sub-account totals ("Hojo") stale.
    // Each call's failed Result is returned as that routine's own box.
    if (Result r = ledger::UpdateTukiSimebi(cid, QStringLiteral("Kanjo"), QStringLiteral("0"), openYM, openYM); !r)
      return r;
    if (Result r = ledger::UpdateTukiSimebi(cid, QStringLiteral("Hojo"), QStringLiteral("0"), openYM, openYM); !r)
      return r;
    t.commit();
    // Assigned only after commit, so a failed store leaves the caller's value as it was.
    storedAccount = account;
    return Result();
  } catch (const Failure& e) {
    return Result::error(e, kProcedure);
  }
}

}  // namespace quilbo::master
