#pragma once
// Journal patterns "汇总分类": a debit and a credit account of the current
// set (named by their account codes), a pattern name and a description. The
// pair is the pattern's identity. The screen works on the edit copy
// WK_SI_PATTERN and stores it back into T_SI_PATTERN when it closes.
//
// The three lists (debit, credit, standard description) are editable with
// type-ahead: typing proposes the first entry starting with the typed text.
// In modify and delete mode, naming both accounts shows the pattern's name
// and description.
//
// Opened from the settings menu: ui::Screen::open<InpIkkatuSiwake>(menu);
// the menu comes back when the screen closes.
#include <QString>

#include "master/screens/EditCopyListScreen.h"
#include "master/type_ahead.h"

class QComboBox;
class QLabel;

namespace quilbo::ui {
class ByteLimitedEdit;
}

namespace quilbo::master {

class InpIkkatuSiwake : public EditCopyListScreen {
  Q_OBJECT
 public:
  InpIkkatuSiwake();

  ui::ByteLimitedEdit* txtIkkatuSiwake;
  QComboBox* cmbKarikata;
  QComboBox* cmbKasikata;
  ui::ByteLimitedEdit* txtTekiyou;
  QComboBox* cmbTekiyou;

  void msClearInput() override;
  void cmdTouroku_Click() override;
  void cmdBack_Click() override;

  bool mfKarikataChk();
  bool mfKasikataChk();
  bool mfCreSubChk();
  bool mfSiwakeNameChk();
  bool mfTekiyouChk();
  bool mfInputChk();
  void msShowSub();

  // The account code of a list text: the text before its first blank.
  static QString accountCode(const QString& listText);

 protected:
  void setHelpLabels() override;
  Result fillLists(const QString& procedure) override;

 private:
  enum class List { Debit, Credit, Description };
  QComboBox* combo(List which) const;
  TypeAhead& typeAhead(List which);
  void listTextChanged(List which, const QString& text);
  void descriptionChosen();
  // The checks run when the focus comes into a control.
  void enterCredit();
  void enterDescription();
  void focusOn(QWidget* w);
  bool accountChk(QComboBox* list, const QString& emptyText);

  TypeAhead debitAhead_, creditAhead_, descriptionAhead_;
  bool moving_ = false;  // a check is moving the focus: no further entry checks
};

}  // namespace quilbo::master
