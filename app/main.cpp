#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>

#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/ui/DataSourceDialog.h"

using namespace quilbo;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString appFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  const auto info = db::DefaultDataSource(appFolder);
  const QString connection =
      db::MakeConnectionString(info.name, info.user, db::InstalledDatabasePassword());
  bool opened = false;
  for (int attempt = 1; attempt <= 3 && !opened; ++attempt) {
    try {
      db::DbConnection().open(connection);
      opened = true;
    } catch (const db::DbError&) {
      if (attempt == 1) db::RegisterDataSource(true, info);
      else if (attempt == 2 && !db::RegisterDataSource(false, info, ui::ConfirmDataSourceWithDialog)) break;
    }
  }
  QMainWindow w;
  w.setWindowTitle(QStringLiteral("Quilbo"));
  QString text = opened ? QStringLiteral("数据库：") + db::DbConnection().databasePath()
                        : QStringLiteral("数据库连接出现错误，系统无法启动。");
  w.setCentralWidget(new QLabel(text));
  w.resize(640, 480);
  w.show();
  int rc = app.exec();
  db::DbConnection().close();
  return rc;
}
