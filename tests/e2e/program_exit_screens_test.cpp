// The real program, started as a user starts it: its own binary beside a copy
// of the database file, on a private X display (Xvfb) with a private user
// odbc.ini and home folder, driven by key presses sent through xdotool. It
// must start, ask the backup question when its exit button is pressed, and
// end with status 0 when the question is answered.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "fixtures/test_database.h"

namespace {

const QString kTitle = QStringLiteral("^Quilbo");

class RealProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"})
      ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is not installed (scripts/setup.sh)";
    // The display number is chosen by the server itself (-displayfd), so
    // parallel runs never meet. Without -noreset the server starts over
    // when its last client leaves (a copy killed, xdotool done), and a copy
    // started in that moment finds no display.
    xvfb_.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb_.waitForStarted(10000));
    QElapsedTimer wait;
    wait.start();
    while (!xvfb_.canReadLine() && wait.elapsed() < 20000) xvfb_.waitForReadyRead(200);
    const QByteArray number = xvfb_.readLine().trimmed();
    ASSERT_FALSE(number.isEmpty()) << "Xvfb gave no display";
    display_ = ":" + QString::fromLatin1(number);
  }
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(5000);
    }
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ODBCINI", dir_.filePath("odbc.ini"));
    env.insert("HOME", dir_.filePath("home"));
    env.remove("XAUTHORITY");
    return env;
  }

  // Runs xdotool on the private display; its output, trimmed.
  QString Xdo(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start("xdotool", args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  // Polls the visible top-level windows titled "Quilbo" (the splash, the
  // main window, the message boxes) until one is found that the test
  // accepts; empty when the program ends or a minute passes first.
  template <typename Accept>
  QString WaitForWindow(Accept accept) {
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 60000 && program_.state() == QProcess::Running) {
      for (const QString& id : Xdo({"search", "--onlyvisible", "--name", kTitle}).split('\n', Qt::SkipEmptyParts))
        if (accept(id)) return id;
      program_.waitForFinished(250);
    }
    return {};
  }
  // The program's folder: its binary and a copy of the database file, with
  // a private home and odbc.ini beside it. The binary's path, or empty.
  QString ProgramFolder() {
    const QString folder = dir_.filePath("app");
    QDir().mkpath(dir_.filePath("home"));
    QFile(dir_.filePath("odbc.ini")).open(QIODevice::WriteOnly);
    const QString binary = folder + "/quilbo";
    if (!QDir().mkpath(folder) || !QFile::copy(QStringLiteral(QUILBO_PROGRAM), binary)) return {};
    quilbo::testing::CopyFreshDatabase(folder + "/Ruzuzi.mdb");
    return binary;
  }
  int WidthOf(const QString& id) {
    for (const QString& line : Xdo({"getwindowgeometry", "--shell", id}).split('\n'))
      if (line.startsWith("WIDTH=")) return line.mid(6).toInt();
    return 0;
  }

  QProcess xvfb_, program_;
  QTemporaryDir dir_;
  QString display_;
};

}  // namespace

TEST_F(RealProgram, ClosedThroughItsExitQuestionEndsWithStatusZero) {
  const QString binary = ProgramFolder();
  ASSERT_FALSE(binary.isEmpty());

  program_.setProcessEnvironment(Environment());
  program_.setWorkingDirectory(dir_.path());
  program_.start(binary, {});
  ASSERT_TRUE(program_.waitForStarted(10000));

  // The main window, loaded, its set list focused: Shift+Tab reaches its
  // last button, "退出系统", and Space presses it; the backup question comes.
  // (The splash, also titled "Quilbo", is the narrow window before it.)
  const QString main = WaitForWindow([&](const QString& id) { return WidthOf(id) >= 600; });
  ASSERT_FALSE(main.isEmpty()) << "no main window: " << program_.readAllStandardError().toStdString();
  Xdo({"windowfocus", "--sync", main});
  Xdo({"key", "shift+Tab"});
  Xdo({"key", "space"});
  const QString box = WaitForWindow([&](const QString& id) { return id != main; });
  ASSERT_FALSE(box.isEmpty()) << "no backup question";
  // Enter takes the default answer: no backup.
  Xdo({"windowfocus", "--sync", box});
  Xdo({"key", "Return"});

  ASSERT_TRUE(program_.waitForFinished(60000)) << "the program did not end";
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit) << "the program crashed at exit";
  EXPECT_EQ(program_.exitCode(), 0);
  // The data source was registered in the private file, never elsewhere.
  QFile ini(dir_.filePath("odbc.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains("Vesk Ruzuzi"));
}

// One copy of the program works on one database file. A second copy started
// on the file of a running one says so in a box and ends by itself (status
// 0), the first running on. After the first is killed (its lock file left
// behind), a new copy starts normally and ends through its own exit.
TEST_F(RealProgram, ASecondCopyOnTheSameFileIsRefusedUntilTheFirstIsGone) {
  const QString binary = ProgramFolder();
  ASSERT_FALSE(binary.isEmpty());
  const QString folder = QFileInfo(binary).path();

  // The visible windows titled "Quilbo" of one process that the test accepts.
  auto windowOf = [&](QProcess& p, auto accept) -> QString {
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 60000 && p.state() == QProcess::Running) {
      const QString pid = QString::number(p.processId());
      for (const QString& id :
           Xdo({"search", "--onlyvisible", "--pid", pid, "--name", kTitle}).split('\n', Qt::SkipEmptyParts))
        if (accept(id)) return id;
      p.waitForFinished(250);
    }
    return {};
  };
  auto start = [&](QProcess& p) {
    p.setProcessEnvironment(Environment());
    p.setWorkingDirectory(dir_.path());
    p.start(binary, {});
    return p.waitForStarted(10000);
  };
  auto isMain = [&](const QString& id) { return WidthOf(id) >= 600; };

  // The first copy, loaded.
  ASSERT_TRUE(start(program_));
  ASSERT_FALSE(windowOf(program_, isMain).isEmpty()) << program_.readAllStandardError().toStdString();
  EXPECT_TRUE(QFileInfo::exists(folder + "/Ruzuzi.mdb.lock"));

  // The second: its box, answered, and it ends on its own.
  QProcess second;
  ASSERT_TRUE(start(second));
  const QString box = windowOf(second, [&](const QString& id) { return !isMain(id); });
  ASSERT_FALSE(box.isEmpty()) << "no refusal from the second copy";
  Xdo({"windowfocus", "--sync", box});
  Xdo({"key", "Return"});
  ASSERT_TRUE(second.waitForFinished(60000)) << "the second copy did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(program_.state(), QProcess::Running);

  // The first copy is killed; its lock file stays, naming a process gone.
  program_.kill();
  ASSERT_TRUE(program_.waitForFinished(10000));
  EXPECT_TRUE(QFileInfo::exists(folder + "/Ruzuzi.mdb.lock"));

  // A new copy starts as usual and ends through its exit.
  QProcess third;
  ASSERT_TRUE(start(third));
  const QString main = windowOf(third, isMain);
  ASSERT_FALSE(main.isEmpty()) << "no main window: " << third.readAllStandardError().toStdString();
  Xdo({"windowfocus", "--sync", main});
  Xdo({"key", "shift+Tab"});
  Xdo({"key", "space"});
  const QString question = windowOf(third, [&](const QString& id) { return id != main; });
  ASSERT_FALSE(question.isEmpty()) << "no backup question";
  Xdo({"windowfocus", "--sync", question});
  Xdo({"key", "Return"});
  ASSERT_TRUE(third.waitForFinished(60000)) << "the third copy did not end";
  EXPECT_EQ(third.exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(folder + "/Ruzuzi.mdb.lock"));
}
