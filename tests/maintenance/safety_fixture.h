#pragma once
// Backups of the restore fixture's set written whole or cut short, and the
// folders a careless user or a power cut leaves, for the tests of the
// written folder's safety (the logic) and of the screens that read it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <functional>

#include "folder_files.h"
#include "maintenance/file_set.h"
#include "maintenance/record_file.h"
#include "restore_fixture.h"

namespace quilbo::testing {

using Files = QMap<QString, QByteArray>;

// The files a user sees (hidden working files left out).
inline Files Visible(const QString& folder) {
  Files out;
  const Files all = Snapshot(folder);
  for (auto it = all.cbegin(); it != all.cend(); ++it)
    if (!it.key().startsWith(u'.')) out.insert(it.key(), it.value());
  return out;
}

inline void Put(const QString& folder, const Files& files) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  for (auto it = files.cbegin(); it != files.cend(); ++it) {
    QFile f(folder + it.key());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(it.value());
  }
}

inline void Rewrite(const QString& path, const std::function<void(QByteArray&)>& change) {
  QByteArray bytes = ReadBytes(path);
  change(bytes);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class SafetyFixture : public ::testing::Test, public RestoreFixture {
 protected:
  void TearDown() override {
    maintenance::SetWriterStepHook({});
    maintenance::SetRecoveryStepHook({});
  }
  QMap<QString, QStringList> Everything() {
    auto all = SetRows("01");
    const auto other = SetRows("02");
    for (auto it = other.begin(); it != other.end(); ++it) all.insert("02:" + it.key(), it.value());
    return all;
  }
  // The folder as a reader finds it: put in order, then checked whole.
  bool ReadsWhole(const QString& dir, QString* why = nullptr) {
    try {
      maintenance::ReadFolderContents(dir, maintenance::SetKind::Backup, 23);
      return true;
    } catch (const maintenance::RecordFileError& e) {
      if (why) *why = e.message();
      return false;
    }
  }
  // An earlier backup (old) and the one the next backup writes (fresh).
  void TwoBackups(Files& old, Files& fresh) {
    const QString a = folder("old"), b = folder("fresh");
    ASSERT_TRUE(BackUpTo(a));
    old = Visible(a);
    t.connection().exec("UPDATE T_TEKIYO SET TENAME = '改过的摘要' WHERE CID = '01'");
    t.connection().exec("DELETE FROM T_SI_MEISAI WHERE CID = '01' AND DENMENO = 'A1'");
    ASSERT_TRUE(BackUpTo(b));
    fresh = Visible(b);
  }
  static maintenance::BackupRequest Request(const QString& dir) {
    maintenance::BackupRequest r;
    r.folder = maintenance::BackupFolder::Chosen;
    r.chosenFolder = dir;
    r.showNotice = false;
    return r;
  }
  static Files WithoutRecord(Files f) {
    f.remove(maintenance::FolderRecordName());
    return f;
  }
};

// Runs body in a child process and returns its exit code (the child ends
// with _exit, as a program cut off does: nothing after it runs).
inline int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline constexpr int kEnded = 7;

// A backup into dir in a child process that ends just before the writer's
// step stop; the child's exit code (kEnded when it got there).
inline int BackUpEndedAt(const QString& dir, int stop) {
  return InChild([&] {
    maintenance::SetWriterStepHook([stop](int step) {
      if (step == stop) _exit(kEnded);
      return true;
    });
    return BackUpTo(dir) ? 0 : 1;
  });
}

}  // namespace quilbo::testing
