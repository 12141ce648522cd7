#include "screen_platform/report/report_file.h"

#include <QDir>
#include <QFileInfo>

#include "screen_platform/report/report_definition.h"

namespace quilbo::report {


ReportFile::ReportFile(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile())
    throw Failure(kFileNotFound, QStringLiteral("找不到文件“%1”。").arg(QDir::toNativeSeparators(path)));
  std::promise<void> opened;
  std::future<void> done = opened.get_future();
  thread_ = std::thread(&ReportFile::loop, this, path, std::move(opened));
  try {
    done.get();
  } catch (...) {
    thread_.join();
    throw;
  }
}

ReportFile::~ReportFile() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ReportFile::post(std::function<void(db::Connection&)> f) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(f));
  }
  wake_.notify_all();
}

void ReportFile::hold(db::Connection& c) {
  if (holder_) return;
  // The schema table always has rows: one read of it left open keeps the
  // file's state for every statement of the connection.
  auto r = std::make_unique<db::Reader>(c.read(QStringLiteral("SELECT name FROM sqlite_master")));
  r->next();
  holder_ = std::move(r);
}

void ReportFile::release() { holder_.reset(); }

void ReportFile::loop(QString path, std::promise<void> opened) {
  // The connection belongs to this thread: made, used and closed here.
  auto c = std::make_unique<db::Connection>();
  try {
    c->openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;NoCreat=1;StepAPI=1;").arg(db::DriverDatabaseValue(path)));
    c->exec(QStringLiteral("PRAGMA query_only = 1"));
    // A file that is not a database shows only when it is read.
    c->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
  } catch (const Failure& e) {
    c.reset();
    opened.set_exception(std::make_exception_ptr(Failure(kCannotOpenFile, e.text())));
    return;
  }
  opened.set_value();
  for (;;) {
    std::function<void(db::Connection&)> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      if (stop_) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job(*c);
    } catch (const std::exception& e) {
      // A job handed in with post() reports its own failures; nothing may
      // end the thread.
      qWarning("report read: %s", e.what());
    }
  }
  holder_.reset();
  c.reset();
}

}  // namespace quilbo::report
