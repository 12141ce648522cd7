/*
 * Shows a report document as a column of white pages on the viewport's dark ground, zoomed in
 * pixels per millimetre, inside a window whose toolbar prints, zooms, fits, steps pages and
 * closes. PreviewView derives its zoom and scroll ranges from the document's paper size and page
 * count in relayout(), and paints only the pages that reach into the viewport. Every zoom change
 * or resize notes the current page first and scrolls back to it after relayout(), so the page at
 * the top stays there. ReportPreview owns the document while the view only refers to it, so the
 * view is always deleted before the document is reset.
 */
#include "screen_platform/report/report_preview.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <algorithm>
#include <climits>
#include <cmath>

#include "screen_platform/report/print_access_report.h"

namespace quilbo::report {

namespace {
// It is both the margin above the first page and the space between pages, so step() is the
// rounded-up page height plus this value.
constexpr int kGap = 12;  // pixels around and between pages
constexpr double kZoomStep = 1.25;
// Every path that sets zoom_, whether setZoom() or the fit modes in relayout(), clamps to these
// bounds.
constexpr double kMinZoom = 0.3, kMaxZoom = 20;  // pixels per millimetre
}  // namespace

// doc is held by reference, so the document must outlive the view; relayout() here sizes the
// scroll bars before the first paint.
PreviewView::PreviewView(const ReportDocument& doc, QWidget* parent) : QAbstractScrollArea(parent), doc_(doc) {
  setObjectName(QStringLiteral("PreviewView"));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Dark);
  viewport()->setAutoFillBackground(true);
  relayout();
}

double PreviewView::pageWidthPx() const { return doc_.paperSize().width() * zoom_; }
double PreviewView::pageHeightPx() const { return doc_.paperSize().height() * zoom_; }
// Example: a page 297 mm high at zoom 2 is 594 px, so step() is 594 + 12 = 606.
int PreviewView::step() const { return static_cast<int>(std::ceil(pageHeightPx())) + kGap; }

// In Fit::Width and Fit::Page the zoom is recomputed from the viewport on every call, so a fit
// follows resizes; Fit::None keeps zoom_. Example: a viewport 824 px wide and paper 200 mm wide
// give (824 - 24) / 200 = 4 px/mm.
void PreviewView::relayout() {
  const QSize view = viewport()->size();
  const QSizeF paper = doc_.paperSize();
  if (fit_ == Fit::Width)
    zoom_ = std::clamp((view.width() - 2.0 * kGap) / paper.width(), kMinZoom, kMaxZoom);
  else if (fit_ == Fit::Page)
    zoom_ = std::clamp(std::min((view.width() - 2.0 * kGap) / paper.width(), (view.height() - 2.0 * kGap) / paper.height()),
                       kMinZoom, kMaxZoom);
  // The total is computed in 64 bits so that many pages at high zoom cannot overflow before being
  // clamped to INT_MAX. Example: 3 pages at step 606 give 1830; a viewport 800 px high gives the
  // range 0..1030.
  const qint64 total = static_cast<qint64>(pageCount()) * step() + kGap;
  verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<qint64>(total - view.height(), 0, INT_MAX)));
  verticalScrollBar()->setPageStep(std::max(1, view.height()));
  verticalScrollBar()->setSingleStep(std::max(1, view.height() / 20));
  // The horizontal range stays 0 unless the page plus both margins is wider than the viewport.
  const int width = static_cast<int>(std::ceil(pageWidthPx())) + 2 * kGap;
  horizontalScrollBar()->setRange(0, std::max(0, width - view.width()));
  horizontalScrollBar()->setPageStep(std::max(1, view.width()));
  viewport()->update();
}

// The page is read before relayout() because step() changes with the zoom, and the old scroll
// value would otherwise land on another page.
void PreviewView::setZoom(double pixelsPerMm, Fit fit) {
  const int page = currentPage();
  fit_ = fit;
  zoom_ = std::clamp(pixelsPerMm, kMinZoom, kMaxZoom);
  relayout();
  setCurrentPage(page);
}

void PreviewView::zoomIn() { setZoom(zoom_ * kZoomStep, Fit::None); }
void PreviewView::zoomOut() { setZoom(zoom_ / kZoomStep, Fit::None); }
// Because fit_ becomes Width, relayout() replaces the zoom passed here with the fitted one.
void PreviewView::fitToWidth() { setZoom(zoom_, Fit::Width); }
void PreviewView::fitInView() { setZoom(zoom_, Fit::Page); }
void PreviewView::updatePreview() { viewport()->update(); }

// The top page is the one whose step-sized slot holds the scroll value. Example: value 1300 at
// step 606 gives 1300 / 606 + 1 = page 3. An empty document gives 0.
int PreviewView::currentPage() const {
  if (pageCount() == 0) return 0;
  return std::clamp(verticalScrollBar()->value() / step() + 1, 1, pageCount());
}

// The clamp makes "previous" on page 1 and "next" on the last page no-ops; the scroll bar still
// limits the value to its range, so the last pages may not reach the top.
void PreviewView::setCurrentPage(int page) {
  if (pageCount() == 0) return;
  page = std::clamp(page, 1, pageCount());
  verticalScrollBar()->setValue(static_cast<int>(std::min<qint64>(static_cast<qint64>(page - 1) * step(), INT_MAX)));
}

// The page is noted before the base class handles the new size, while the scroll value still
// matches the old layout.
void PreviewView::resizeEvent(QResizeEvent* event) {
  const int page = currentPage();
  QAbstractScrollArea::resizeEvent(event);
  relayout();
  setCurrentPage(page);
}

// Home and End jump to the first and last page; other keys reach the base class, which scrolls by
// the steps set in relayout().
void PreviewView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Home: setCurrentPage(1); return;
    case Qt::Key_End: setCurrentPage(pageCount()); return;
    default: QAbstractScrollArea::keyPressEvent(event);
  }
}

void PreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  if (pageCount() == 0) return;
  const int top = verticalScrollBar()->value();
  const int height = viewport()->height();
  const double pw = pageWidthPx(), ph = pageHeightPx();
  // A page narrower than the viewport is centred; a wider one starts at the left margin, shifted
  // by the horizontal scroll.
  const double x = std::max<double>(kGap, (viewport()->width() - pw) / 2) - horizontalScrollBar()->value();
  // Example: top 1300 at step 606 gives (1300 - 12) / 606 = index 2, because page index 1 ends 88
  // px above the viewport.
  const int first = std::max(0, (top - kGap) / step());
  // The painter works in the viewport's own resolution, scaled to the zoom.
  const double dpiX = viewport()->logicalDpiX(), dpiY = viewport()->logicalDpiY();
  for (int i = first; i < pageCount(); ++i) {
    const double y = kGap + static_cast<double>(i) * step() - top;
    // The loop stops at the first page whose top is below the viewport, so pages out of sight are
    // never read or painted.
    if (y > height) break;
    const QRectF paper(x, y, pw, ph);
    painter.fillRect(paper, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(paper);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(paper);
    painter.translate(x, y);
    // PagePainter is given the viewport's logical dpi, so one millimetre is dpi / 25.4 painter
    // units; this scale turns that into zoom_ pixels. Example: at 96 dpi and zoom 2 the factor is
    // 2 × 25.4 / 96 ≈ 0.53.
    painter.scale(zoom_ * 25.4 / dpiX, zoom_ * 25.4 / dpiY);
    // The failure is caught inside the loop, so restore() still runs and the pages below are still
    // painted.
    try {
      PagePainter(doc_, painter, dpiX, dpiY).paint(doc_.page(i));
    } catch (const Failure&) {
      // A page whose rows cannot be read stays blank; printing it reports.
    }
    // The count grows on every paint of a page, repaints included, so it is a running total rather
    // than a count of distinct pages.
    ++laidOut_;
    painter.restore();
  }
}

// The document is moved into doc_ before the view is built, so the reference the view takes points
// at this window's own copy.
ReportPreview::ReportPreview(ReportDocument doc, QWidget* parent) : QMainWindow(parent), doc_(std::move(doc)) {
  setObjectName(QStringLiteral("ReportPreview"));
  // An empty title falls back to the document's name.
  setWindowTitle(doc_.title.isEmpty() ? doc_.name : doc_.title);
  view_ = new PreviewView(doc_, this);
  setCentralWidget(view_);

  QToolBar* bar = addToolBar(QStringLiteral("预览"));
  bar->setMovable(false);
  QAction* print = bar->addAction(QStringLiteral("打印(P)"), this, &ReportPreview::printToCurrentPrinter);
  print->setShortcut(QKeySequence::Print);
  bar->addSeparator();
  // view_ is the context of these lambdas, so they are disconnected once the view is deleted at
  // quit and never reach the cleared pointer.
  bar->addAction(QStringLiteral("放大"), view_, [this] { view_->zoomIn(); });
  bar->addAction(QStringLiteral("缩小"), view_, [this] { view_->zoomOut(); });
  bar->addAction(QStringLiteral("页宽"), view_, [this] { view_->fitToWidth(); });
  bar->addAction(QStringLiteral("整页"), view_, [this] { view_->fitInView(); });
  bar->addSeparator();
  // These rely on setCurrentPage() clamping at either end.
  bar->addAction(QStringLiteral("上一页"), view_, [this] { view_->setCurrentPage(view_->currentPage() - 1); });
  bar->addAction(QStringLiteral("下一页"), view_, [this] { view_->setCurrentPage(view_->currentPage() + 1); });
  bar->addSeparator();
  QAction* close = bar->addAction(QStringLiteral("关闭(X)"), this, &QWidget::close);
  close->setShortcut(QKeySequence(Qt::Key_Escape));
  // The view takes the focus so that Home, End and the scroll keys work at once.
  view_->setFocus();
  // A preview is read at the screen's size: also where no window manager
  // maximises it, it opens covering the screen, never as a strip.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  // A preview still open when the program ends lets its report's file go
  // before the program's own connection and QtSql are gone.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    // As in the destructor, the view goes first because it refers to doc_.
    delete view_;
    view_ = nullptr;
    doc_ = ReportDocument();
  });
}

// If the view was already deleted at quit, view_ is null here and the delete does nothing.
ReportPreview::~ReportPreview() {
  // The view goes before the document it shows; then the memory of a large
  // report goes back to the system.
  delete view_;
  view_ = nullptr;
  doc_ = ReportDocument();
  ReleaseFreedMemory();
}

// Only a plain or Alt-modified P or X is taken, with the keypad flag ignored; every other
// combination goes on to QMainWindow.
void ReportPreview::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier || mods == Qt::AltModifier) {
    if (event->key() == Qt::Key_P) {
      printToCurrentPrinter();
      return;
    }
    if (event->key() == Qt::Key_X) {
      close();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

// A print failure is shown in a box here instead of escaping from the toolbar's slot.
void ReportPreview::printToCurrentPrinter() {
  try {
    PrintDocument(doc_);
  } catch (const Failure& e) {
    ShowReportError(e);
  }
}

}  // namespace quilbo::report
