#pragma once
// Driving real widgets offscreen: an active window, keys and input-method
// text sent to whatever holds the focus, as the user's keyboard would.
#include <QString>
#include <QWidget>
#include <Qt>

namespace quilbo::test {

// Shows the widget as an active window.
// Lets queued events, closes and deferred deletes run.
void Settle();

void ShowActive(QWidget& window);
// Gives the widget the focus (its window must be active).
void Focus(QWidget& w);
// A key press and release on the focused widget.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Typed characters, one key press each (any character, Chinese included).
void Type(const QString& text);
// Text committed by an input method in one go, as Chinese input arrives.
void Commit(const QString& text);

}  // namespace quilbo::test
