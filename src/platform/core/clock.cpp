/*
 * today() gives the date set by setToday while it is valid, else the system date.
 */
#include "platform/core/clock.h"

namespace quilbo {

namespace {
QDate& Fixed() {
  static QDate d;
  return d;
}
}  // namespace

QDate Clock::today() { return Fixed().isValid() ? Fixed() : QDate::currentDate(); }
void Clock::setToday(const QDate& d) { Fixed() = d; }

}  // namespace quilbo
