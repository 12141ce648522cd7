#pragma once
// Hands the main window what data maintenance does for it at the start and
// the end of a run: the year check at start, the return to the current year
// and the backup at exit. The shell does not link data maintenance; the
// program (and the tests that start the main window) connect them here.
//
// Header only: include it where quilbo_shell and quilbo_maintenance are both
// linked.
#include "maintenance/DataBackUp.h"
#include "maintenance/screens/runBackUp.h"
#include "maintenance/screens/runNenjiUpdate.h"
#include "maintenance/year_end.h"
#include "shell/screens/MainMenu.h"

namespace quilbo {

inline void LinkMainWindow(shell::MainMenu::Options& options) {
  options.previousYearSwitchedIn = maintenance::PreviousYearSwitchedIn;
  options.resetNowYearData = maintenance::reset_now_year_data;
  options.backUpAtExit = [](const shell::ExitBackup& exit) {
    maintenance::BackupRequest request;
    request.folder = maintenance::BackupFolder::Data;
    request.appFolder = exit.appFolder;
    request.setName = exit.setName;
    request.rows = maintenance::BackupRows::All;
    request.showNotice = true;
    (void)maintenance::DataBackUpOnScreen(request, exit.window, exit.messageLabel);
  };
}

}  // namespace quilbo
