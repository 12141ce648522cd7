/*
 * Every box goes through one presenter held in a function-local static: a set presenter (tests)
 * answers in place of the screen, otherwise a QMessageBox is built from the request's title, text,
 * icon, buttons and default button. Present first counts the box when the program's connection has
 * a transaction open, so tests can check afterwards that none was shown then. ShowResult turns a
 * Result's reports into boxes in order, and RetryQuestion builds the 重试/取消 question that
 * RetriedWhileInUse asks while another program holds the database file. MessageRecorder swaps in a
 * recording presenter for its lifetime and puts the previous one back.
 */
#include "screen_platform/ui/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>
#include <QStringList>

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "screen_platform/ui/screen_parts.h"

namespace quilbo::ui {

namespace {
// Empty until SetPresenter installs a function; an empty presenter sends every request to the real
// box.
Presenter& Current() {
  static Presenter p;
  return p;
}

QMessageBox::StandardButton ToButton(Answer a) {
  switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Retry: return QMessageBox::Retry;
  }
  // Reached only by a value outside the five listed answers.
  return QMessageBox::Ok;
}

Answer RealBox(const MessageRequest& r) {
  // A QPointer becomes null if the opener window is destroyed while the box is open, so the lambda
  // below never sees a dangling window.
  const QPointer<QWidget> opener = QApplication::activeWindow();
  QMessageBox box(opener);
  // The keyboard goes back to the window that asked, as the box closes.
  QObject::connect(&box, &QMessageBox::buttonClicked, &box, [opener] { ReturnKeyboardTo(opener); });
  box.setWindowTitle(r.title);
  box.setText(r.text);
  switch (r.icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
  }
  QMessageBox::StandardButtons buttons;
  switch (r.buttons) {
    case Buttons::Ok: buttons = QMessageBox::Ok; break;
    case Buttons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case Buttons::RetryCancel: buttons = QMessageBox::Retry | QMessageBox::Cancel; break;
  }
  box.setStandardButtons(buttons);
  box.setDefaultButton(ToButton(r.defaultButton));
  // Ok and any other result fall through to the default branch and are sorted out by the button
  // set below.
  switch (box.exec()) {
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    default: break;
  }
  // Closing the box with its close button counts as its escape answer.
  if (r.buttons == Buttons::YesNo) return Answer::No;
  // With these sets, the answer is Ok only when the Ok button was the one clicked; any other way
  // out gives Cancel.
  if (r.buttons == Buttons::OkCancel || r.buttons == Buttons::RetryCancel || r.buttons == Buttons::YesNoCancel)
    return box.clickedButton() == box.button(QMessageBox::Ok) ? Answer::Ok : Answer::Cancel;
  return Answer::Ok;
}

// Counts for the whole run; nothing here resets it.
int& InsideTransaction() {
  static int count = 0;
  return count;
}

Answer Present(const MessageRequest& r) {
  // A box waits for the user; a transaction open meanwhile would hold the
  // database file against every other program until the answer.
  if (db::DbConnection().inTransaction()) ++InsideTransaction();
  // The count is taken before the box, so it includes boxes a test presenter answers at once.
  return Current() ? Current()(r) : RealBox(r);
}
}  // namespace

int BoxesShownInsideATransaction() { return InsideTransaction(); }

// Returning the old presenter lets a caller such as MessageRecorder put it back later, restoring
// nesting order.
Presenter SetPresenter(Presenter p) {
  Presenter old = std::move(Current());
  Current() = std::move(p);
  return old;
}

Answer ShowMessage(const QString& text, Icon icon, Buttons buttons, Answer defaultButton) {
  return Present(MessageRequest{text, QStringLiteral("Quilbo"), icon, buttons, defaultButton});
}

Answer ShowMessageTitled(const QString& title, const QString& text, Icon icon, Buttons buttons, Answer defaultButton) {
  return Present(MessageRequest{text, title, icon, buttons, defaultButton});
}

void ShowStandardError(int number, const QString& text, const QString& procedure) {
  // No title and no icon, unlike ShowMessage's defaults.
  Present(MessageRequest{db::StandardErrorText(number, text, procedure), QString(), Icon::None, Buttons::Ok, Answer::Ok});
}

bool LoadChineseQtTranslations() {
  // Remembers an installed translator so repeated calls do not install a second one; it is
  // parented to qApp. A failed load deletes it and leaves the pointer null, so a later call tries
  // again.
  static QTranslator* translator = nullptr;
  if (translator) return true;
  auto* t = new QTranslator(qApp);
  if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  translator = t;
  return true;
}

namespace {

void ShowDatabaseInUse() {
  ShowMessage(QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n请等那个程序用完后再试。")
                  .arg(QDir::toNativeSeparators(db::DbConnection().databasePath())),
              Icon::Exclamation);
}

}  // namespace

std::function<bool()> RetryQuestion(const QString& cancelMeaning, const QString& databasePath) {
  return [cancelMeaning, databasePath] {
    // The path is resolved each time the question is asked, so a connection opened after the
    // lambda was built still supplies its own path.
    const QString path = databasePath.isEmpty() ? db::DbConnection().databasePath() : databasePath;
    const QString text = QStringLiteral(
                             "数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                             "请等那个程序用完后单击“重试”；单击“取消”%2。")
                             .arg(QDir::toNativeSeparators(path), cancelMeaning);
    return ShowMessage(text, Icon::Exclamation, Buttons::RetryCancel, Answer::Retry) == Answer::Retry;
  };
}

Result RetriedWhileDatabaseInUse(const std::function<Result()>& attempt, const QString& cancelMeaning) {
  return RetriedWhileInUse(attempt, RetryQuestion(cancelMeaning));
}

bool ShowResult(const Result& result) {
  // The generic in-use box appears only when the result carries no reports of its own and the user
  // did not cancel; otherwise the reports speak for it.
  if (result.isDatabaseInUse() && !result.isCancelled() && result.reports().empty()) ShowDatabaseInUse();
  for (const Report& r : result.reports()) {
    switch (r.kind) {
      case Report::Kind::Message:
        ShowMessage(r.text, Icon::None);
        break;
      case Report::Kind::Refusal:
        ShowMessageTitled(r.title.isEmpty() ? QStringLiteral("Quilbo") : r.title, r.text);
        break;
      case Report::Kind::Information:
        ShowMessage(r.text, Icon::Information);
        break;
      case Report::Kind::StandardError:
        ShowStandardError(r.number, r.text, r.procedure);
        break;
    }
  }
  return result.ok();
}

MessageRecorder::MessageRecorder() {
  // Answers are taken from the front, in the order answerNext queued them; with the queue empty
  // each box gets its request's default button.
  previous_ = SetPresenter([this](const MessageRequest& r) {
    seen_.push_back(r);
    if (!answers_.empty()) {
      Answer a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    }
    return r.defaultButton;
  });
}

// Restoring on destruction matters because the installed lambda captures this.
MessageRecorder::~MessageRecorder() { SetPresenter(std::move(previous_)); }

QStringList MessageRecorder::texts() const {
  QStringList out;
  for (const auto& r : seen_) out << r.text;
  return out;
}

}  // namespace quilbo::ui
