/*
 * Builders for the buttons, headings and red working line that screens lay out alike, plus two
 * helpers used around modal windows and long operations. Each builder returns a new widget with no
 * parent, which the caller must place in a layout or give a parent.
 */
#include "screen_platform/ui/screen_parts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace quilbo::ui {

QPushButton* MakeButton(const char* name, const QString& caption, const QString& tooltip, QSize minimum) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QString::fromLatin1(name));
  if (!tooltip.isEmpty()) b->setToolTip(tooltip);
  if (minimum.isValid()) b->setMinimumSize(minimum);
  // Without this a focused button would take Enter, which the screens use to move between fields.
  b->setAutoDefault(false);
  return b;
}

void ReturnKeyboardTo(QWidget* opener) {
  if (!opener) return;
  QWidget* window = opener->window();
  if (window->isVisible()) window->activateWindow();
}

QLabel* MakeHeading(const QString& text, const char* name) {
  auto* heading = new QLabel(text);
  heading->setObjectName(QString::fromLatin1(name));
  QFont f = heading->font();
  f.setPointSizeF(15.75);
  f.setBold(true);
  heading->setFont(f);
  return heading;
}

QLabel* MakeWorkingMessage(const QString& text, qreal pointSize) {
  auto* label = new QLabel(text);
  label->setObjectName(QStringLiteral("lblMessage"));
  QFont f = label->font();
  f.setPointSizeF(pointSize);
  f.setBold(true);
  label->setFont(f);
  label->setStyleSheet(QStringLiteral("color: red;"));
  label->setAlignment(Qt::AlignCenter);
  label->setVisible(false);
  return label;
}

void Repaint(QWidget* w) {
  if (w) w->repaint();
  // User input stays queued, so clicks made during the operation are handled only after it
  // returns.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace quilbo::ui
