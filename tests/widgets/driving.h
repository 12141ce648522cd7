#pragma once
// Driving real widgets offscreen: an active window, keys and input-method
// text sent to whatever holds the focus, as the user's keyboard would.
#include <QString>
#include <QWidget>
#include <Qt>

#include "screen_platform/ui/messages.h"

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
// Text put on the clipboard and pasted with Ctrl+V.
void Paste(const QString& text);

// The text box (or cell editor) that has the focus takes only what the
// record files can carry back: text typed past maxBytes, an over-long
// paste, a character GBK lacks and a control character (NUL, tab) are each
// refused whole with a message, and the text stays as it was; text that fits
// is taken. The box is left empty.
void ExpectUnstorableTextRefused(int maxBytes, ui::MessageRecorder& boxes);

}  // namespace quilbo::test
