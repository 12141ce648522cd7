#pragma once
// The restore fixture's set, restored as the user restores it: through the
// backup screen and its file picker.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "maintenance/screens/FileDialog.h"
#include "maintenance/screens/runBackUp.h"
#include "restore_fixture.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::testing {

// The restore as the screen runs it: the user picks dir in the picker.
inline maintenance::runBackUp* RestoreThroughScreen(const QString& dir) {
  auto* s = ui::Screen::open<maintenance::runBackUp>(nullptr);
  QTimer::singleShot(0, [dir] {
    auto* d = ui::Screen::find<maintenance::FileDialog>();
    ASSERT_NE(d, nullptr);
    d->DirList->setPath(dir);
    d->cmdOk->click();
  });
  s->cmdLoalBack->click();
  return s;
}

}  // namespace quilbo::testing
