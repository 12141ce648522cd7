#pragma once
// The preview window of a report: a laid-out document shown page by page,
// left open for the user, who prints it to the current printer or closes it.
// It shows the rows as they were when the report was asked for: its pages
// are read from the report's own copy of them, never from the work tables as
// they are now.
//
// The view reads, lays out and paints only the pages in sight, so a report
// of thousands of pages shows its first page at once and holds no painted
// pages.
#include <QAbstractScrollArea>
#include <QMainWindow>

#include "screen_platform/report/report_document.h"

namespace quilbo::report {

// Pages one below the other on a grey ground, scrolled and zoomed.
class PreviewView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit PreviewView(const ReportDocument& doc, QWidget* parent = nullptr);

  int pageCount() const { return doc_.pageCount(); }
  // 1-based, as the page numbers printed: the page at the top of the view.
  int currentPage() const;
  void setCurrentPage(int page);
  void zoomIn();
  void zoomOut();
  void fitToWidth();
  void fitInView();
  // Paints the visible pages again from the snapshot.
  void updatePreview();
  // How many pages have been laid out for painting so far (for tests).
  int pagesLaidOut() const { return laidOut_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  enum class Fit { Width, Page, None };
  void relayout();
  void setZoom(double pixelsPerMm, Fit fit);
  double pageHeightPx() const;
  double pageWidthPx() const;
  int step() const;  // pixels from one page's top to the next's

  const ReportDocument& doc_;
  double zoom_ = 2;  // pixels per millimetre
  Fit fit_ = Fit::Width;
  int laidOut_ = 0;
};

class ReportPreview : public QMainWindow {
  Q_OBJECT
 public:
  explicit ReportPreview(ReportDocument doc, QWidget* parent = nullptr);
  ~ReportPreview() override;

  const ReportDocument& document() const { return doc_; }
  PreviewView* view() const { return view_; }

 public slots:
  // The toolbar's print button: the snapshot to the current printer.
  void printToCurrentPrinter();

 protected:
  // P prints and X closes, plain or with Alt, as the toolbar's captions say.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ReportDocument doc_;
  PreviewView* view_ = nullptr;
};

}  // namespace quilbo::report
