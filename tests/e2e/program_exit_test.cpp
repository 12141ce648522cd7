// The real program, started as a user starts it: its own binary beside a copy
// of the database file, on a private X display (Xvfb) with a private user
// odbc.ini and home folder, driven by key presses sent through xdotool. It
// must start, ask the backup question when its exit button is pressed, and
// end with status 0 when the question is answered.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    // parallel runs never meet.
    xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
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
  // The program's folder: its binary and a copy of the database file.
  const QString folder = dir_.filePath("app");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QDir().mkpath(dir_.filePath("home")));
  QFile(dir_.filePath("odbc.ini")).open(QIODevice::WriteOnly);
  const QString binary = folder + "/quilbo";
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUILBO_PROGRAM), binary));
  quilbo::testing::CopyFreshDatabase(folder + "/Ruzuzi.mdb");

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
