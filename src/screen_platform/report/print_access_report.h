#pragma once
// Report output: a named report of the database file previewed in a window
// of its own or printed on the application's current printer. The report is
// read from the file through a connection of its own (read-only, beside the
// run's connection), so the callers commit their work tables first.
#include <QString>

#include "platform/db/result.h"
#include "screen_platform/report/report_document.h"

namespace quilbo::report {

// mode 0: preview in a visible window that stays open; the call returns at
// once. mode 1: print on the current printer, nothing shown. Any other mode:
// "方法错误。" and no report. The file is always the one of the run's
// connection; databasePath serves only the check for a blank path. True when
// the request was carried out (or the mode refused); false after a failure,
// which has been reported by its own message.
bool PrintAccessReport(const QString& databasePath, const QString& reportName, int mode);

// Reads a named report of a database file into pages. Throws Failure
// (kFileNotFound, kCannotOpenFile, kReportNotFound, kBadDefinition,
// kUnknownTable, kUnknownField or a database error).
ReportDocument LoadReport(const QString& databasePath, const QString& reportName);

// Writes a named report of a database file as a PDF file. Throws as
// LoadReport, and kPrintFailed when the file cannot be written.
void RenderReportToPdf(const QString& databasePath, const QString& reportName, const QString& pdfPath);

// Writes a laid-out report as a PDF file; throws kPrintFailed.
void WritePdf(const ReportDocument& doc, const QString& pdfPath);

// Prints a laid-out report on the current printer (or the test print file).
// Throws Failure(kNoPrinter) when there is no printer to print on.
void PrintDocument(const ReportDocument& doc);

// The message a report failure calls for: the missing printer, the missing
// file, nothing for kSilentError, else "No:", the number, a carriage return
// and the error text. OK only, no icon, title "Quilbo".
void ShowReportError(const Failure& e);

}  // namespace quilbo::report
