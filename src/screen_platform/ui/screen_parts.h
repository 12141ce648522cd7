#pragma once
// Small builders for the controls every screen lays out the same way.
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace quilbo::ui {

// A push button with its control name, caption, tooltip (none when empty)
// and minimum size (none when invalid); it never becomes the default button
// on Enter, since Enter moves between fields.
QPushButton* MakeButton(const char* name, const QString& caption, const QString& tooltip, QSize minimum);

// A screen's bold title line.
QLabel* MakeHeading(const QString& text, const char* name);

// The red "working" line "lblMessage" a screen shows while a long operation
// runs: bold, centred, hidden until shown.
QLabel* MakeWorkingMessage(const QString& text, qreal pointSize);

// Gives the keyboard back to the window of `opener` (when it is shown). A
// modal window (a message box, the file picker) calls it just before it goes
// away: without a window manager (a plain X session) nothing else makes the
// opener active again, and its keys would be lost until it is clicked.
// Asked for while the modal window still has the focus, the activation is
// granted; asked for afterwards, the X server may refuse it as outdated.
void ReturnKeyboardTo(QWidget* opener);

// Paints the widget now and lets pending paint events through (not the
// user's input), so a working line shown before a long operation is on
// screen while it runs; with a null widget it only lets the events through.
void Repaint(QWidget* w);

}  // namespace quilbo::ui
