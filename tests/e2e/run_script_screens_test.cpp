// scripts/run.sh where there is no desktop session (a terminal over ssh, a
// container): it says in one line what is needed and how, and ends with a
// status of its own, before anything is built and without the program's
// abort (Qt's own English text and a core dump).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(RunScript, WithoutADisplayItSaysWhatIsNeededAndEndsWithoutACoreDump) {
  // The script in a tree of its own: a stand-in for the set-up that notes it
  // ran (nothing is installed or built) and the real program where the
  // build puts it.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path();
  ASSERT_TRUE(QDir().mkpath(root + "/scripts") && QDir().mkpath(root + "/build/app") && QDir().mkpath(root + "/home"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUILBO_DATA_DIR "/../scripts/run.sh"), root + "/scripts/run.sh"));
  QFile setup(root + "/scripts/setup.sh");
  ASSERT_TRUE(setup.open(QIODevice::WriteOnly));
  setup.write("#!/usr/bin/env bash\n: >\"$(dirname \"$0\")/../set-up-ran\"\n");
  setup.close();
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUILBO_PROGRAM), root + "/build/app/quilbo"));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  env.insert("ODBCINI", root + "/odbc.ini");
  env.insert("HOME", root + "/home");
  QProcess run;
  run.setProcessEnvironment(env);
  run.setWorkingDirectory(root);
  run.start("bash", {root + "/scripts/run.sh"});
  ASSERT_TRUE(run.waitForFinished(60000));

  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << "the program aborted";
  EXPECT_EQ(run.exitCode(), 1);
  const QString said = QString::fromUtf8(run.readAllStandardError()).trimmed();
  EXPECT_FALSE(said.contains('\n')) << said.toStdString();
  EXPECT_TRUE(said.contains("desktop session")) << said.toStdString();
  EXPECT_TRUE(said.contains("xvfb-run bash scripts/run.sh")) << said.toStdString();
  EXPECT_TRUE(said.contains("bash scripts/look.sh")) << said.toStdString();
  EXPECT_FALSE(QFileInfo::exists(root + "/set-up-ran"));
}

}  // namespace
