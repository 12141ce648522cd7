#include "screen_links/screen_links.h"

#include <QHash>

namespace quilbo::shell {

namespace {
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

QWidget* OpenScreen(const QString& name, QWidget* opener, ui::OpenerMode mode, const ScreenChoices& choices) {
  const auto it = Links().constFind(name);
  if (it == Links().constEnd()) return nullptr;
  return it.value()(opener, mode, choices);
}

}  // namespace quilbo::shell
