#pragma once
// The preview window of a report: a laid-out document shown page by page,
// left open for the user, who prints it to the current printer or closes it.
// It shows the snapshot it was given and never reads the database again.
#include <QMainWindow>
#include <memory>

#include "platform/report/report_document.h"

class QPrinter;
class QPrintPreviewWidget;

namespace quilbo::report {

class ReportPreview : public QMainWindow {
  Q_OBJECT
 public:
  explicit ReportPreview(ReportDocument doc, QWidget* parent = nullptr);
  ~ReportPreview() override;

  const ReportDocument& document() const { return doc_; }
  QPrintPreviewWidget* view() const { return view_; }

 public slots:
  // The toolbar's print button: the snapshot to the current printer.
  void printToCurrentPrinter();

 private:
  ReportDocument doc_;
  std::unique_ptr<QPrinter> printer_;
  QPrintPreviewWidget* view_ = nullptr;
};

}  // namespace quilbo::report
