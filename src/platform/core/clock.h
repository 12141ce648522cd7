#pragma once
// The program's one source of "today". Tests set it; everything that writes
// a date of the day (voucher creation, SYORIDAY, backups) asks it.
#include <QDate>

namespace quilbo {

class Clock {
 public:
  static QDate today();
  // Fixes today's date (tests); an invalid date goes back to the system clock.
  static void setToday(const QDate& d);
};

}  // namespace quilbo
