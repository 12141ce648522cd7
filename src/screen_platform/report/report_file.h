#pragma once
// The database file a report is read from: opened read-only beside the run's
// connection, never created, on a thread of its own that runs the report's
// reads in the order they are handed in. A preview reads its pages while it
// is open, so the user works on in the program meanwhile; the run's
// connection is never touched.
//
// The reads of one report see one state of the file: hold() keeps a read
// open on it (no other connection can change the file meanwhile) until
// release(). StepAPI=1 lets the driver step through a long result as it is
// read instead of holding it whole first.
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/db/connection.h"

namespace quilbo::report {

class ReportFile {
 public:
  // Opens the file on the reading thread. Throws Failure: kFileNotFound
  // when there is no such file, kCannotOpenFile when it is no database.
  explicit ReportFile(const QString& path);
  // Waits for the read running now; reads not begun are dropped.
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Runs f with the file's connection on the reading thread and waits for
  // its result; what f throws is thrown here.
  template <class F>
  auto run(F f) -> decltype(f(std::declval<db::Connection&>())) {
    using T = decltype(f(std::declval<db::Connection&>()));
    auto task = std::make_shared<std::packaged_task<T(db::Connection&)>>(std::move(f));
    std::future<T> result = task->get_future();
    post([task](db::Connection& c) { (*task)(c); });
    return result.get();
  }
  // Runs f on the reading thread after the reads handed in before it,
  // without waiting; it must catch what it throws.
  void post(std::function<void(db::Connection&)> f);

  // Keeps the file as it is now for the reads that follow (a statement left
  // open on it), until release(). Both on the reading thread only.
  void hold(db::Connection& c);
  void release();

 private:
  void loop(QString path, std::promise<void> opened);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void(db::Connection&)>> jobs_;
  bool stop_ = false;
  std::unique_ptr<db::Reader> holder_;  // the reading thread's only
  std::thread thread_;
};

}  // namespace quilbo::report
