#pragma once
// The frame of the screens that keep a short per-set list on an edit copy
// (journal patterns, standard descriptions).
//
// - Loading copies the current set's rows of the stored table into the work
//   table of the same layout (emptied first, whatever set it held); every
//   register, modify and delete then changes the work table only, and the
//   preview and the print report the work table, edits included.
// - Leaving replaces the set's stored rows by the work table's rows in one
//   transaction. When that fails the transaction is rolled back, the failure
//   is shown and the screen stays open with its edits, so the user can try
//   again instead of losing them.
// - The mode is one of three option buttons (register, modify, delete),
//   carried out by the confirm button; every change of mode, cancel and
//   successful confirm starts again from empty inputs (msClearInput).
// - Enter moves on as Tab and Esc back as Shift+Tab; no letter keys.
// - The procedures of the frame and of its two screens keep the system's
//   names, whose prefix tells their kind: "m" marks the screen's own
//   procedure, then "f" a function that answers a question about the inputs
//   (mfInList; the checks such as mfInputChk, true when they may be taken)
//   and "s" a sub that carries out a step or makes something (msFormInit,
//   msClearInput, msNewTekino). The standard error box names the procedure
//   that failed by that name ("(msFormInit)").
#include <QString>
#include <functional>

#include "master/edit_lists.h"
#include "screen_platform/ui/screen.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QShowEvent;

namespace quilbo::master {

enum class EditMode { Register, Modify, Delete };

// Runs chosen when the user chooses an entry of an editable list from its
// drop-down part or with the arrow keys. The combo box also reports a choice
// when the focus leaves it while its text equals an entry; that is no choice
// of the user's and runs nothing.
void OnEntryChosen(QComboBox* list, std::function<void()> chosen);

class EditCopyListScreen : public ui::Screen {
  Q_OBJECT
 public:
  // What tells the two screens apart in the frame.
  struct Design {
    QString objectName;    // "InpIkkatuSiwake"
    QString title;         // "汇总分类"
    EditListTables tables; // kPatternTables
    QString reportName;    // "R_SIWAKE"
    QString copyBackName;  // the procedure the copy-back's failure names: "msUnForm"
    QString tipTouroku, tipCancel, tipHyouji, tipInsatu;
  };

  QRadioButton* optTouroku;
  QRadioButton* optTeisei;
  QRadioButton* optDelete;
  QPushButton* cmdHyouji;
  QPushButton* cmdTouroku;
  QPushButton* cmdCancel;
  QPushButton* cmdInsatu;
  QPushButton* cmdBack;
  QLabel* lblReadMe1;
  QLabel* lblReadMe2;

  EditMode mode() const;

  // Copy-in of the work table, then the screen's lists. On a database error
  // the standard error box naming "(msFormInit)" and false.
  bool msFormInit();
  // Copy-back: the set's stored rows replaced by the work table's, in one
  // transaction. On a database error the transaction is rolled back, the
  // standard error box names the screen's copy-back and false comes back.
  bool copyBack();

  // Empties the inputs, prepares them for the current mode and places the
  // focus.
  virtual void msClearInput() = 0;
  // The checks, then the mode's one change to the work table.
  virtual void cmdTouroku_Click() = 0;
  // Preview of the work table; a notice instead when it holds no row.
  void cmdHyouji_Click();
  // Print of the work table.
  void cmdInsatu_Click();
  virtual void cmdBack_Click();

  // The database file the reports are read from.
  static QString databasePath();

 protected:
  explicit EditCopyListScreen(Design design);

  const Design& design() const { return design_; }
  // Where each screen lays out its inputs.
  QGridLayout* inputs() const { return inputs_; }

  // Sets the help labels' texts.
  virtual void setHelpLabels() = 0;
  // Fills the screen's lists after the copy-in; a failed read comes back
  // with its box naming procedure.
  virtual Result fillLists(const QString& procedure) = 0;

  bool loadScreen() override;
  bool queryUnload() override;
  void showEvent(QShowEvent* event) override;

 private:
  Design design_;
  QGridLayout* inputs_;
  bool activated_ = false;
};

}  // namespace quilbo::master
