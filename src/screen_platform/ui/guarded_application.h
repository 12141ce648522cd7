#pragma once
// The program's application object: the last guard of every event. An
// exception that escapes an event handler (a slot, a key or mouse handler,
// a timer) would otherwise end the program without a word; here it is
// caught where the event is delivered, named in a box, and the program goes
// on. Whatever the handler had begun stays undone: an open transaction is
// rolled back as the exception leaves it, so the books keep what was saved.
#include <QApplication>

namespace quilbo::ui {

class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// The box's text for an exception that escaped an event handler.
QString EscapedExceptionText(const QString& what);

}  // namespace quilbo::ui
