#pragma once
// Switching the keyboard between the input method and the plain keyboard.
// Screens switch to the input method when the focus enters a field for
// names, addresses or descriptions, and to the plain keyboard for codes and
// amounts.

namespace quilbo::ui {

// 0: the focused widget takes input-method input; 1: it takes plain keys only
// (Latin input hints). A grid passes the setting on to its cell editors. Any
// other mode, or no focused widget, changes nothing.
void SwitchInputMethod(int mode);

}  // namespace quilbo::ui
