/*
 * Loads a named report into a laid-out document, then writes it as PDF, prints it or previews it
 * in a window; every failure travels as a thrown Failure that ShowReportError turns into a
 * message. PrintAccessReport, the entry for screens, opens the file of the run's connection, picks
 * preview or print by mode, and reports failures rather than rethrowing them.
 */
#include "screen_platform/report/print_access_report.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <exception>
#include <memory>

#include "platform/db/connection.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/report/report_file.h"
#include "screen_platform/report/report_preview.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::report {


namespace {

std::shared_ptr<ReportFile> OpenReportFile(const QString& path) { return std::make_shared<ReportFile>(path); }

}  // namespace

ReportDocument LoadReport(const QString& databasePath, const QString& reportName) {
  return BuildDocument(OpenReportFile(databasePath), reportName);
}

void WritePdf(const ReportDocument& doc, const QString& pdfPath) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdfPath);
  ConfigurePrinter(printer, doc);
  // PaintDocument signals a failed write by returning false, which becomes kPrintFailed naming the
  // path.
  if (!PaintDocument(printer, doc)) throw Failure(kPrintFailed, QStringLiteral("不能写入文件“%1”。").arg(pdfPath));
}

void RenderReportToPdf(const QString& databasePath, const QString& reportName, const QString& pdfPath) {
  WritePdf(LoadReport(databasePath, reportName), pdfPath);
}

void PrintDocument(const ReportDocument& doc) {
  // A test print file diverts every printout into a PDF, so tests need no installed printer.
  if (!PrintFileForTests().isEmpty()) {
    WritePdf(doc, PrintFileForTests());
    return;
  }
  const QString name = CurrentPrinterName();
  // An empty current name means the machine has no printer; the null QPrinterInfo then leads to
  // kNoPrinter.
  const QPrinterInfo info = name.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(name);
  if (info.isNull()) throw Failure(kNoPrinter, QStringLiteral("没有安装打印机。"));
  QPrinter printer(info, QPrinter::HighResolution);
  ConfigurePrinter(printer, doc);
  if (!PaintDocument(printer, doc)) throw Failure(kPrintFailed, QStringLiteral("打印机“%1”不能打印。").arg(name));
}

void ShowReportError(const Failure& e) {
  // The lines of each message are split with a carriage return, character 13.
  const QChar cr(13);
  switch (e.number()) {
    case kNoPrinter:
      ui::ShowMessage(QStringLiteral("没有安装打印机。") + cr + QStringLiteral("请安装打印机。"), ui::Icon::None);
      break;
    case kSilentError:
      break;
    case kCannotOpenFile:
      ui::ShowMessage(QStringLiteral("找不到文件。") + cr + QStringLiteral("请确认可能使用的文件名。"), ui::Icon::None);
      break;
    default:
      ui::ShowMessage(QStringLiteral("No:") + QString::number(e.number()) + cr + e.text(), ui::Icon::None);
      break;
  }
}

bool PrintAccessReport(const QString& databasePath, const QString& reportName, int mode) {
  if (databasePath.trimmed().isEmpty()) ui::ShowMessage(QStringLiteral("请指定数据记录名称。"), ui::Icon::None);
  if (reportName.trimmed().isEmpty()) ui::ShowMessage(QStringLiteral("请指定报表名称"), ui::Icon::None);

  // Always the file of the run's connection.
  const QString path = db::DbConnection().isOpen() ? db::DbConnection().databasePath() : QString();
  std::shared_ptr<ReportFile> file;
  try {
    file = OpenReportFile(path);
  } catch (const Failure& e) {
    // kFileNotFound from opening the file goes through ShowResult with the function's name; any
    // other opening failure gets the usual report message.
    if (e.number() == kFileNotFound) {
      ui::ShowResult(Result::error(e, QStringLiteral("PrintAccessReport")));
    } else {
      ShowReportError(e);
    }
    return false;
  }

  try {
    switch (mode) {
      case 0: {
        ReportDocument doc = BuildDocument(std::move(file), reportName);
        auto* preview = new ReportPreview(std::move(doc));
        // The preview deletes itself when closed, which is why the raw new has no owner here.
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->showMaximized();
        preview->raise();
        preview->activateWindow();
        break;
      }
      case 1: {
        ReportDocument doc = BuildDocument(std::move(file), reportName);
        PrintDocument(doc);
        break;
      }
      default:
        ui::ShowMessage(QStringLiteral("方法错误。"), ui::Icon::None);
        break;
    }
  } catch (const Failure& e) {
    ShowReportError(e);
    return false;
  } catch (const std::exception& e) {
    // Any other exception is reported as kOwnError with its what() text, so nothing escapes to the
    // caller.
    ShowReportError(Failure(kOwnError, QString::fromLocal8Bit(e.what())));
    return false;
  }
  return true;
}

}  // namespace quilbo::report
