/*
 * Holds the run's printer choice and the test overrides in one shared state. Every lookup reads
 * the test list when one is set and the system's printers otherwise. CurrentPrinterName falls back
 * from the chosen printer to the default, then to the first listed.
 */
#include "screen_platform/report/printers.h"

#include <QPrinterInfo>

namespace quilbo::report {

namespace {
struct PrinterState {
  QString chosen;
  std::optional<QStringList> listForTests;
  QString printFile;
};
PrinterState& State() {
  static PrinterState s;
  return s;
}

QString DefaultPrinterName() {
  // With a test list, its first name stands as the default; value(0) gives an empty string for an
  // empty list.
  if (State().listForTests) return State().listForTests->value(0);
  return QPrinterInfo::defaultPrinterName();
}
}  // namespace

QStringList PrinterNames() {
  if (State().listForTests) return *State().listForTests;
  return QPrinterInfo::availablePrinterNames();
}

QString CurrentPrinterName() {
  const QStringList names = PrinterNames();
  if (!State().chosen.isEmpty() && names.contains(State().chosen)) return State().chosen;
  const QString fallback = DefaultPrinterName();
  if (!fallback.isEmpty() && names.contains(fallback)) return fallback;
  return names.value(0);
}

bool SetCurrentPrinter(const QString& name) {
  if (!PrinterNames().contains(name, Qt::CaseSensitive)) return false;
  State().chosen = name;
  return true;
}

void SetPrinterListForTests(std::optional<QStringList> names) {
  State().listForTests = std::move(names);
  State().chosen.clear();
}

void SetPrintFileForTests(const QString& pdfPath) {
  State().printFile = pdfPath;
  State().chosen.clear();
}

QString PrintFileForTests() { return State().printFile; }

}  // namespace quilbo::report
