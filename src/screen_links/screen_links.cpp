/*
 * Keeps one process-wide table from screen name to opener. LinkScreen fills or empties it,
 * OpenScreen looks a name up and calls its opener, and UnlinkedScreens checks the table against
 * screens::kAll.
 */
#include "screen_links/screen_links.h"

#include <QHash>
#include <stdexcept>

namespace quilbo::shell {

namespace {
// A function-local static, so the table exists on first use, whichever caller links first.
QHash<QString, ScreenOpener>& Links() {
  static QHash<QString, ScreenOpener> links;
  return links;
}
}  // namespace

void LinkScreen(const QString& name, ScreenOpener open) {
  if (open) Links().insert(name, std::move(open));
  else Links().remove(name);
}

bool IsScreenLinked(const QString& name) { return Links().contains(name); }

void RequireScreenLinked(const QString& name) {
  if (!IsScreenLinked(name)) throw std::logic_error(QStringLiteral("画面“%1”没有连接。").arg(name).toStdString());
}

QWidget* OpenScreen(const QString& name, QWidget* opener, ui::OpenerMode mode, const ScreenChoices& choices) {
  RequireScreenLinked(name);
  return Links().value(name)(opener, mode, choices);
}

QStringList UnlinkedScreens() {
  QStringList unlinked;
  for (const QString* name : screens::kAll)
    if (!IsScreenLinked(*name)) unlinked << *name;
  return unlinked;
}

}  // namespace quilbo::shell
