#pragma once
// The general ledger and the sub-ledger as work tables, without widgets: fed
// by the chosen months and account codes, they refresh the monthly totals
// and rebuild T_SKANMT_OUT (one ledger per account) and T_SKANSUBMT_OUT (one
// ledger per sub-account), which the reports "R_KANJYOMOTOTYO" and
// "R_HOJOMOTOTYO" and the correction list read.
//
// Row order is the print order: the reports print the rows in the order they
// were written, so each build writes, per ledger, the carry-forward row
// "结转余额" first and then the ledger's lines in date, voucher and line
// order with the running balance of exactly that order.
//
// Each build is one transaction on the run's connection: a build that fails
// leaves the work table (and the totals) as they were, and a build that
// succeeds is committed before the report reads the file.
#include <QList>
#include <QString>

#include "ledger/month_closing.h"
#include "platform/db/result.h"

namespace quilbo::books {

// The choices of a ledger screen, as month keys and account codes.
struct LedgerRange {
  QString fromYM;     // the fiscal year's first month 'yyyy/mm'
  QString startYM;    // the first month of the ledger
  QString endYM;      // the last month of the ledger
  QString firstCode;  // the first account's user code (KMCODE)
  QString lastCode;   // the last account's user code
  // The opening pseudo-month 'yyyy/00' of the fiscal year.
  QString openYM() const { return fromYM.left(4) + QStringLiteral("/00"); }
};

// Account codes are ordered as the database orders text (byte by byte), the
// order of the account lists and of the range applied in the queries.
bool CodeLess(const QString& a, const QString& b);

enum class LedgerBuild {
  Built,       // the work table holds the ledger (possibly no row at all)
  NoAccounts,  // no ledger account of the range has totals up to the first month: nothing to print
  Failed,      // a step failed (the result carries its box); nothing changed
};

class LedgerBook {
 public:
  // The ledgers of the set's books in the range.
  LedgerBook(const QString& cid, LedgerRange range) : cid_(cid), range_(std::move(range)) {}
  const LedgerRange& range() const { return range_; }

  // PrintSokanjo: refreshes the totals (msum_main from the fiscal year's
  // first month to the last chosen month) and rebuilds T_SKANMT_OUT.
  //
  // Ledger accounts: posting accounts (not 202 or 258) whose KMCODE lies in
  // the range and that have totals between the opening month and the first
  // chosen month. Each account's ledger is its carry-forward row (the
  // balance brought into the first month, on the account's own side) and a
  // row per side of each journal line of the months that books to the
  // account: a line debiting and crediting the same account gives a debit
  // row and then a credit row; a line touching it only as a tax account
  // gives none. An account with carry 0 and no line has no ledger. Ledgers
  // follow each other in account-code order.
  //
  // Failures carry the standard error box "(PrintSokanjo)" (or msum_main's
  // own) and give Failed with everything rolled back.
  Result buildGeneralLedger(LedgerBuild& built,
                            ledger::SubAccountTotals subAccounts = ledger::SubAccountTotals::Leave) const;

  // PrintMotokanjo: rebuilds T_SKANSUBMT_OUT from the general-ledger rows of
  // the same range (call buildGeneralLedger first). A journal line that
  // moves a sub-account S of account A shows in the ledger of the line's
  // other account as a row whose counter sub-account is S; that row becomes
  // a line of S's ledger, with the other account's debit and credit, so S's
  // balance moves the opposite way.
  //
  // A sub-account is identified by its owning account and HOKOCODE, so two
  // sub-accounts that share a user code HOCODE (under different accounts, or
  // under one) keep separate ledgers and balances; KANKOCODE of every row of
  // one sub-account's ledger holds that identity (the owner's KOCODE followed
  // by the HOKOCODE), which the report groups by. Ledgers follow each other
  // by HOCODE, then owner.
  //
  // The carry-forward is computed from the stored month totals of T_TUKIHOJO
  // (the opening month up to the month before the first chosen month); the
  // build writes nothing into the stored totals. A sub-account gets its
  // carry row and running balance only when its owning account lies in the
  // range; otherwise its lines show balance 0. The counter sub-account
  // (AIHOCODE, AIHONAME) of a line is the sub-account on the line's other
  // side, or empty when that side has none.
  //
  // Failures show the standard error box "(PrintMotokanjo)" and give false
  // with the table as it was.
  Result buildSubLedger() const;

 private:
  QString cid_;
  LedgerRange range_;
};

// The report header row of T_PRINTKOMOKU for both ledgers: column 4
// "《税法》", columns 6 and 7 the first and last month labels as chosen.
// One transaction; a failure carries the row writer's own box.
Result WriteLedgerHeader(const QString& firstMonthLabel, const QString& lastMonthLabel);

// Rows of a ledger work table (T_SKANMT_OUT or T_SKANSUBMT_OUT); a failed
// read comes back as its Result, the box naming procedure.
Result WorkTableRows(const QString& table, qint64& rows, const QString& procedure);

// An account the ledger screens offer as a range limit.
struct LedgerAccount {
  QString code;  // KMCODE trimmed: the code text itself is the limit
  QString item;  // "KMCODE KANNAME", as the lists show it
};
// Every posting account in use that the day sheet accepts, by KMCODE (the
// account views 202 and 258 left out); a failed read's box names procedure.
Result ReadLedgerAccounts(QList<LedgerAccount>& out, const QString& procedure);

}  // namespace quilbo::books
