#pragma once
// Links the shell's own windows among the screen links, for the screens
// below the shell: the main window (shown again), the ledger menu and the
// help screen. The program calls it once at start with the other links.
namespace quilbo::shell {

void LinkShellScreens();

}  // namespace quilbo::shell
