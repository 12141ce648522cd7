#pragma once
// Every message box of the program goes through here: title "Quilbo", the
// icon, buttons and default button each caller names. Tests replace the
// presenter to read the boxes and answer them.
#include <QString>
#include <functional>
#include <vector>

#include "platform/db/result.h"

namespace quilbo::ui {

enum class Icon { None, Information, Exclamation, Question, Critical };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry };

struct MessageRequest {
  QString text;
  QString title;  // "Quilbo", or empty for the standard error box
  Icon icon = Icon::Exclamation;
  Buttons buttons = Buttons::Ok;
  Answer defaultButton = Answer::Ok;
};

using Presenter = std::function<Answer(const MessageRequest&)>;

// How many boxes were shown, in this run, while the program's connection
// had a transaction open: none should be (the test programs check it after
// every test).
int BoxesShownInsideATransaction();

// Replaces the presenter (an empty one restores the real message box);
// returns the previous one.
Presenter SetPresenter(Presenter p);

// A notice, refusal or question with the title "Quilbo".
Answer ShowMessage(const QString& text, Icon icon = Icon::Exclamation, Buttons buttons = Buttons::Ok,
                   Answer defaultButton = Answer::Ok);

// The same with a title of the caller's own (a few confirmations carry one).
Answer ShowMessageTitled(const QString& title, const QString& text, Icon icon = Icon::Exclamation,
                         Buttons buttons = Buttons::Ok, Answer defaultButton = Answer::Ok);

// The standard error box: number, line break, text and "(procedure)"; OK only,
// no title of its own.
void ShowStandardError(int number, const QString& text, const QString& procedure);

// The boxes a result of the logic carries, in order (none for a success);
// whether it succeeded. A result that is the database file held by another
// program, which the screen did not ask to try again, says so, naming the
// file: a failure is never shown as nothing.
bool ShowResult(const Result& result);

// The question while the database file is held by another program (SQLite
// gave up waiting for it), as the logic's operations take it (their
// retryWhileInUse): it names the file, offers 重试 (true) or 取消, and
// cancelMeaning tells what 取消 does ("结束本系统", "不保存这一天的数据").
// The file is the connection's, or databasePath before a connection knows
// one (the start-up). Screens hand this in rather than ask themselves, so
// that a held file is retried through the one routine (RetriedWhileInUse).
std::function<bool()> RetryQuestion(const QString& cancelMeaning, const QString& databasePath = QString());
// Runs attempt, and again each time the user answers 重试 to that question
// while another program holds the file: its last result, or the user's
// cancel (no box follows).
Result RetriedWhileDatabaseInUse(const std::function<Result()>& attempt, const QString& cancelMeaning);

// Loads Qt's own Chinese translations, so that the standard buttons and
// dialogs read 是/否/确定/取消 beside the program's Chinese texts. False
// when the translation file is not installed (the buttons stay English).
bool LoadChineseQtTranslations();

// For tests: records every box and answers from a queue (default: the
// request's default button). Installs itself on construction and restores
// the previous presenter on destruction.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  void answerNext(Answer a) { answers_.push_back(a); }
  const std::vector<MessageRequest>& seen() const { return seen_; }
  void clear() { seen_.clear(); }
  // The texts of every box seen, for simple assertions.
  QStringList texts() const;

 private:
  std::vector<MessageRequest> seen_;
  std::vector<Answer> answers_;
  Presenter previous_;
};

}  // namespace quilbo::ui
