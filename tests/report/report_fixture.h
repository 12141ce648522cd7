#pragma once
// A test database holding a small general ledger in T_SKANMT_OUT, its
// header rows and a ledger report definition "R_TEST"; the tests' way to
// store a report definition.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "fixtures/printed_pdf.h"
#include "fixtures/test_database.h"
#include "ledger/database_file.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/report/report_definition.h"

namespace quilbo::testing {

inline const char* kLedgerDefinition = R"({
  "title": "测试总账",
  "page": {"size": "A4", "orientation": "portrait"},
  "header": [{"left": "{WK_COMPANY.COMPANY}",
              "center": "{T_PRINTKOMOKU.PCODE6} — {T_PRINTKOMOKU.PCODE7}",
              "right": "{T_PRINTKOMOKU.PCODE4}"}],
  "pageNumber": {"text": "第{page}页 共{pages}页", "perGroup": true},
  "source": "T_SKANMT_OUT",
  "orderBy": ["KANKOCODE", "ROWID"],
  "group": {"column": "KANKOCODE", "header": "科目：{KMCODE} {KMNAME}"},
  "columns": [
    {"column": "SIDAY", "caption": "日期", "width": 20},
    {"column": "DENNO", "caption": "凭证号", "width": 15, "align": "right"},
    {"column": "TEKIYO", "caption": "摘要", "width": 50},
    {"text": "{AICODE} {AINAME}", "caption": "对方科目", "width": 30},
    {"column": "KRKIN", "caption": "借方金额", "width": 25, "blankZero": true},
    {"column": "KSKIN", "caption": "贷方金额", "width": 25, "blankZero": true},
    {"column": "ZANDAKA", "caption": "余额", "width": 21}
  ]
})";

// Stores a definition as the file's builder stores one, replacing one of the
// same name, after checking it as the renderer reads it: a test plants a
// definition the renderer would refuse only on purpose, written by hand.
// Throws as ParseDefinition.
inline void StoreDefinition(db::Connection& c, const QString& name, const QByteArray& json) {
  report::ParseDefinition(name, json);
  dbfile::StoreReportDefinition(c, name, json);
}

// Amounts are given in ten-thousandths.
inline void AddLedgerLine(db::Connection& c, const QString& account, const QString& code, const QString& name,
                          const QString& day, const QString& denno, const QString& tekiyo, const QString& aicode,
                          const QString& ainame, qint64 kr, qint64 ks, qint64 zan) {
  c.exec("INSERT INTO T_SKANMT_OUT (KANKOCODE, SIDAY, DENNO, DENMENO, JUN, KMCODE, KMNAME, AICODE, AINAME, TEKIYO,"
         " KRKIN, KSKIN, ZANDAKA) VALUES (?, ?, ?, '1', 0, ?, ?, ?, ?, ?, ?, ?, ?)",
         {account, day, denno, code, name, aicode, ainame, tekiyo, QVariant::fromValue<qlonglong>(kr),
          QVariant::fromValue<qlonglong>(ks), QVariant::fromValue<qlonglong>(zan)});
}

class ReportDatabase : public TestDatabase {
 public:
  ReportDatabase() {
    auto& c = connection();
    c.exec("INSERT INTO WK_COMPANY (CID, COMPANY) VALUES ('51', '某某商店')");
    c.exec("INSERT INTO T_PRINTKOMOKU (PCODE1, PCODE2, PCODE3, PCODE4, PCODE5, PCODE6, PCODE7, PCODE8, PCODE9)"
           " VALUES ('', '', '', '《税法》', '', '2024年1月', '2024年3月', '', '')");
    AddLedgerLine(c, "004", "100", "现金", "00.01.01", "0", "结转余额", "0", "", 0, 0, 10000000);
    AddLedgerLine(c, "004", "100", "现金", "24.01.05", "1", "购买文具", "601", "办公费", 0, 12345000, -2345000);
    AddLedgerLine(c, "005", "102", "银行存款", "24.02.01", "2", "存入现金", "100", "现金", 50000000, 0, 50000000);
    StoreDefinition(c, "R_TEST", kLedgerDefinition);
    report::SetPrinterListForTests(std::nullopt);
    report::SetPrintFileForTests(QString());
  }
  ~ReportDatabase() {
    report::SetPrinterListForTests(std::nullopt);
    report::SetPrintFileForTests(QString());
  }
  QString file(const QString& name) const { return folder() + name; }
};

}  // namespace quilbo::testing
