#include "screen_platform/ui/guarded_application.h"

#include <QDir>
#include <exception>

#include "platform/db/connection.h"
#include "platform/db/file_problem.h"
#include "platform/db/result.h"
#include "platform/text/money.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::ui {

namespace {

// The exception that is being handled, in words.
QString NameOfCurrentException() {
  try {
    throw;
  } catch (const MoneyOverflow&) {
    return QStringLiteral("金额的计算超出了范围");
  } catch (const Failure& e) {
    // The database file's own troubles name the file, so the user knows
    // which program to close or which file to mend.
    const QString file = db::DbConnection().databasePath();
    if (!file.isEmpty()) {
      if (Result::error(e, QString()).isDatabaseInUse())
        return QStringLiteral("数据库文件“%1”正在被其他程序使用").arg(QDir::toNativeSeparators(file));
      if (auto problem = db::DatabaseFileProblem(e, file)) return problem->text();
    }
    if (e.isDatabaseInUse()) return QStringLiteral("数据库文件正在被其他程序使用");
    // A failure whose boxes were settled is named by its first box.
    const Result r = Result::error(e, QString());
    if (r.reports().empty()) return QStringLiteral("未知的错误");
    const Report& first = r.reports().front();
    if (first.kind != Report::Kind::StandardError) return first.text;
    const QString named = QStringLiteral("%1 %2").arg(first.number).arg(first.text);
    return first.procedure.isEmpty() ? named : QStringLiteral("%1(%2)").arg(named, first.procedure);
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("未知的错误");
  }
}

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString EscapedExceptionText(const QString& what) {
  return QStringLiteral("处理中发生了意外的错误，这个操作没有完成。\r\n错误：%1\r\n"
                        "已经保存的数据没有变化。")
      .arg(what);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const QString what = NameOfCurrentException();
    // A box of its own must not take the program down with it.
    try {
      ShowMessage(EscapedExceptionText(what));
    } catch (...) {
      // No box can tell it either; the event still ends unhandled.
    }
    return false;
  }
}

}  // namespace quilbo::ui
