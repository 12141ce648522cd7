#pragma once
// What start-up does without a window: the connection ladder, the read-me
// text of the main window and the period label of a books record.
#include <QString>
#include <functional>

#include "platform/db/datasource.h"

namespace quilbo::shell {

// The two things the ladder does; open throws db::DbError when the
// connection cannot be opened.
struct ConnectionSteps {
  std::function<void()> open;
  std::function<bool(bool silent)> registerDataSource;
};

// Opens the connection, registering the data source when the open fails:
// first silently (result ignored), then through the set-up dialog (a
// cancelled dialog refuses at once). At most three opens. True when
// connected; attempts (when given) receives the number of opens tried.
bool RunConnectionLadder(const ConnectionSteps& steps, int* attempts = nullptr);

// The ladder's steps on the run-wide connection DbConnection(): the
// installation's data source in appFolder, the installed password, and the
// given confirmation for the registration with a dialog.
ConnectionSteps RunConnectionSteps(const QString& appFolder, db::DataSourceConfirm confirm);

// The text of lblReadMe: fifteen lines joined by CR LF.
QString ReadMeText();

// The program folder with a separator at its end.
QString WithTrailingSeparator(const QString& folder);

}  // namespace quilbo::shell
