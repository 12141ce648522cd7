#include "platform/report/report_preview.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QKeySequence>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include "platform/report/print_access_report.h"

namespace quilbo::report {

ReportPreview::ReportPreview(ReportDocument doc, QWidget* parent)
    : QMainWindow(parent), doc_(std::move(doc)), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName(QStringLiteral("ReportPreview"));
  setWindowTitle(doc_.title.isEmpty() ? doc_.name : doc_.title);
  // The preview lays pages out on paper of the report's own size; it does
  // not depend on any installed printer.
  printer_->setOutputFormat(QPrinter::PdfFormat);
  ConfigurePrinter(*printer_, doc_);

  view_ = new QPrintPreviewWidget(printer_.get(), this);
  connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { PaintDocument(*p, doc_); });
  setCentralWidget(view_);

  QToolBar* bar = addToolBar(QStringLiteral("预览"));
  bar->setMovable(false);
  QAction* print = bar->addAction(QStringLiteral("打印(P)"), this, &ReportPreview::printToCurrentPrinter);
  print->setShortcut(QKeySequence::Print);
  bar->addSeparator();
  bar->addAction(QStringLiteral("放大"), view_, [this] { view_->zoomIn(); });
  bar->addAction(QStringLiteral("缩小"), view_, [this] { view_->zoomOut(); });
  bar->addAction(QStringLiteral("页宽"), view_, &QPrintPreviewWidget::fitToWidth);
  bar->addAction(QStringLiteral("整页"), view_, &QPrintPreviewWidget::fitInView);
  bar->addSeparator();
  bar->addAction(QStringLiteral("上一页"), view_, [this] { view_->setCurrentPage(view_->currentPage() - 1); });
  bar->addAction(QStringLiteral("下一页"), view_, [this] { view_->setCurrentPage(view_->currentPage() + 1); });
  bar->addSeparator();
  QAction* close = bar->addAction(QStringLiteral("关闭(X)"), this, &QWidget::close);
  close->setShortcut(QKeySequence(Qt::Key_Escape));
  view_->fitToWidth();
  // A preview is read at the screen's size: also where no window manager
  // maximises it, it opens covering the screen, never as a strip.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::printToCurrentPrinter() {
  try {
    PrintDocument(doc_);
  } catch (const db::DbError& e) {
    ShowReportError(e);
  }
}

}  // namespace quilbo::report
