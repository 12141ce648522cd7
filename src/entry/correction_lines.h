#pragma once
// What the correction list InpSoukanjoMotchoH shows and looks up, without
// widgets: the lines of the ledger that the general ledger (T_SKANMT_OUT)
// or the sub-ledger (T_SKANSUBMT_OUT) built last, and the day voucher a
// chosen line belongs to.
#include <QList>
#include <QString>

#include "platform/db/result.h"
#include "platform/text/money.h"

namespace quilbo::entry {

// Which ledger the list shows: the general ledger (T_SKANMT_OUT) or the
// sub-ledger (T_SKANSUBMT_OUT), as the ledger screen that opens it says.
enum class LedgerKind { General, Sub };

// One ledger line as the list's grid shows it.
struct CorrectionLine {
  QString day;         // 'yyyy/mm/dd'
  QString voucherNo;   // DENNO as the ledger holds it ("12")
  QString account;     // general ledger: "AICODE  AINAME"; sub-ledger: "KMNAME/AINAME"
  QString description;
  Money debit;
  Money credit;
  QString subAccount;  // general ledger: "AIHOCODE AIHONAME"; sub-ledger: "HOCODE HONAME"
};

// The ledger's lines without its carry-forward rows (DENNO or DENMENO "0"),
// by day and line number; lines of one day and line number keep the order
// the ledger wrote them in (a line debiting and crediting the same account
// gives its debit row first). The ledger's short dates 'yy.mm.dd' come back
// as 'yyyy/mm/dd', a two-digit year up to 70 in the century of
// currentYear. A failed read comes back as its Result, the box naming
// procedure, and leaves out as it was.
Result ReadCorrectionLines(LedgerKind kind, int currentYear, QList<CorrectionLine>& out, const QString& procedure);

// A voucher number as T_SIWAKE holds it: a number text padded to five
// digits ("12" -> "00012"); any other text trimmed and unchanged.
QString VoucherNumberText(const QString& voucherNo);

// The day voucher of a ledger line in a set.
struct LineVoucher {
  bool found = false;
  QString dencode;
};
// DENCODE of set cid's T_SIWAKE row with that voucher number
// (VoucherNumberText) and that day; not found when the voucher no longer exists. A failed read
// comes back as its Result, as ReadCorrectionLines.
Result FindLineVoucher(const QString& cid, const QString& day, const QString& voucherNo, LineVoucher& out,
                       const QString& procedure);

}  // namespace quilbo::entry
