#pragma once
// Set "01" with its part of the chart in the opening balances (amounts, a
// rate, texts with commas, blanks and the euro sign, empty texts) beside a
// row of another set, and the exit's backup request, for the backup tests.
#include <gtest/gtest.h>

#include "fixtures/test_database.h"
#include "maintenance/backup_writer.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"

namespace quilbo::testing {

class BackupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    quilbo::Run().CurrentCID = QStringLiteral("01");
    // The set's part of the chart: amounts, a rate, a text with commas and
    // blanks, the euro sign (0x80 in code page 936) and empty texts; and a
    // row of another set, which stays out of the file.
    auto& c = t.connection();
    const QString sql = QStringLiteral("INSERT INTO T_KISYUZAN VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    c.exec(sql, {"01", "004", "100", "现金", qlonglong(12345000), 1, "Y", "", "N", "", qlonglong(0)});
    c.exec(sql, {"01", "005", "101", "银行, 存款  往来", qlonglong(-122500), 2, "Y", "004", "Y", "1", qlonglong(68000)});
    c.exec(sql, {"01", "010", "", "外币€账户", qlonglong(0), 0, "N", "", "", "", qlonglong(0)});
    c.exec(sql, {"02", "004", "100", "其他账套", qlonglong(1), 1, "Y", "", "N", "", qlonglong(0)});
  }

  maintenance::BackupRequest Exit() {
    maintenance::BackupRequest r;
    r.folder = maintenance::BackupFolder::Data;
    r.appFolder = t.folder();
    r.setName = QStringLiteral("家庭账簿");
    r.rows = maintenance::BackupRows::All;
    r.showNotice = true;
    return r;
  }
  QString DataFolder() const { return t.folder() + QStringLiteral("Data/家庭账簿/"); }

  TestDatabase t;
};

}  // namespace quilbo::testing
