// The program closes the run-wide connection in the main window's unload and
// then ends; the connection object itself lives until the very end of the
// process, after QtSql's own registry is gone. That end is a clean one.
#include <gtest/gtest.h>

#include <QProcess>

TEST(ConnectionAtExit, AClosedConnectionLetsTheProcessEndWithStatusZero) {
  QProcess probe;
  probe.start(QStringLiteral(QUILBO_EXIT_PROBE), {});
  ASSERT_TRUE(probe.waitForFinished(60000));
  EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(probe.exitCode(), 0);
}
