#pragma once
// Standard descriptions "摘要管理": the current set's fixed description
// texts, each with its number TEKINO ("001", "002", ...). A new text takes
// the smallest free number; texts are unique within the set. The screen
// works on the edit copy WK_TEKIYO and stores it back into T_TEKIYO, in
// number order, when it closes.
//
// Register: type a new text into the box (the list can be opened to read
// but not chosen from). Modify: choose an entry, then edit its text in the
// box. Delete: choose an entry; the box shows what will be deleted.
//
// Opened from the settings menu: ui::Screen::open<InpTekiyouTouroku>(menu);
// the menu comes back when the screen closes.
#include <QString>

#include "master/screens/EditCopyListScreen.h"

class QComboBox;

namespace quilbo::ui {
class ByteLimitedEdit;
}

namespace quilbo::master {

class InpTekiyouTouroku : public EditCopyListScreen {
  Q_OBJECT
 public:
  InpTekiyouTouroku();

  ui::ByteLimitedEdit* txtTekiyou;
  QComboBox* cmbTekiyou;

  void msClearInput() override;
  void cmdTouroku_Click() override;
  void msSetFocus();

  bool mfInList(const QString& text) const;
  QString msNewTekino() const;
  bool mfTekiyouChk();
  bool mfSelectChk();
  bool mfInputChk();

  // Register mode: the list can be opened and read, nothing chosen or typed.
  bool isListLocked() const { return listLocked_; }

 protected:
  void setHelpLabels() override;
  Result fillLists(const QString& procedure) override;

 private:
  void listTextChanged(const QString& text);
  void entryChosen();
  void setListLocked(bool locked);
  // The list entry equal to the trimmed text, or -1.
  int entryIndex(const QString& text) const;
  void emptyList();

  bool listLocked_ = false;
};

}  // namespace quilbo::master
