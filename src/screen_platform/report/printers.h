#pragma once
// The machine's printers and the application's current printer: the one
// every report printout goes to. The choice lasts for the run and is not
// stored; until one is made, the system's default printer is current.
#include <QString>
#include <QStringList>
#include <optional>

namespace quilbo::report {

// The installed printers' names, in the order the system lists them.
QStringList PrinterNames();

// The current printer: the chosen one while it is still installed, else the
// system's default printer, else the first installed one; empty when the
// machine has no printer.
QString CurrentPrinterName();

// Makes the installed printer whose name equals name exactly (same
// characters, same case) the current printer. False, leaving the current
// printer as it was, when no installed printer has that name.
bool SetCurrentPrinter(const QString& name);

// Test hooks. A printer list stands in for the system's (nullopt restores
// the system's); a PDF file path receives every printout in place of the
// current printer (empty restores printing). Both reset the choice made with
// SetCurrentPrinter.
void SetPrinterListForTests(std::optional<QStringList> names);
void SetPrintFileForTests(const QString& pdfPath);
QString PrintFileForTests();

}  // namespace quilbo::report
