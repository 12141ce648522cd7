#pragma once
// The check the program runs right after it links everything, before the
// main window loads: every screen link and every hook that only the program
// sets. A link forgotten in link_screens.h would otherwise be a button that
// does nothing; here it stops the start, and the end-to-end tests, which
// link as the program does, run the same check.
#include <QStringList>

#include "books/screens/LedgerScreen.h"
#include "screen_links/screen_links.h"

namespace quilbo {

// What is missing, one entry each, named as the code names it; empty when
// everything is linked.
inline QStringList MissingLinks() {
  QStringList missing;
  for (const QString& name : shell::UnlinkedScreens()) missing << QStringLiteral("shell::LinkScreen(%1)").arg(name);
  if (!books::IsCorrectionListLinked()) missing << QStringLiteral("books::SetCorrectionListOpener");
  return missing;
}

}  // namespace quilbo
