#pragma once
// The annual statements' fixture: a year of the shipped chart's accounts
// with openings and journal lines, and the statements' columns read back.
#include <gtest/gtest.h>

#include "books/annual_statement.h"
#include "books/monthly_statement.h"
#include "statement_fixture.h"

class AnnualStatements : public quilbo::testing::StatementTest {
 protected:
  void Company() {
    Opening("004", "10000");
    Opening("009", "5000");
    Opening("070", "8000");
    Opening("081", "1000");  // accumulated depreciation, credit side
    Opening("120", "2000");
    Opening("155", "17000");
    Opening("171", "3000");
    Line("2024/01/05", "004", "180", "5000");
    Line("2024/02/08", "247", "120", "3000");
    Line("2024/03/10", "275", "004", "800");
    Line("2024/04/15", "009", "314", "2000");
    Line("2024/05/20", "196", "004", "400");
    Line("2024/06/05", "049", "259", "1200");
    Line("2024/07/06", "277", "081", "600");  // depreciation
    Line("2024/08/10", "276", "004", "830");
    Line("2024/08/11", "004", "276", "80");
    Line("2024/09/20", "351", "136", "500");
    Line("2024/10/25", "347", "138", "100");
    Line("2024/11/02", "187", "004", "300");
    Line("2024/11/05", "301", "138", "200");
    Line("2024/12/09", "004", "183", "700");
    Line("2024/12/12", "004", "171", "250");  // booked to the opening undistributed profit
    Line("2024/12/15", "355", "159", "150");  // statutory reserve
  }

  quilbo::books::AmountVector column(const char* table) {
    quilbo::books::AmountVector v;
    quilbo::db::Reader r = conn().read(QString("SELECT * FROM %1").arg(table));
    if (r.next())
      for (int i = 0; i < 88; ++i) v << r.money(i);
    return v;
  }
  quilbo::Money kin(const quilbo::books::AmountVector& v, int n) { return v.value(n - 1); }

  quilbo::books::StatementMonth month(int m) {
    return {"2024/01", QString("2024/%1").arg(m, 2, 10, QChar('0')), QString("2024年%1月").arg(m)};
  }
};
