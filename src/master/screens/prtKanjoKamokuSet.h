#pragma once
// The chart-of-accounts screen "会计科目": the working chart of the current set
// browsed by its classification tree (major, middle and minor node lists),
// the posting accounts of the chosen node in a list grid, deletion of an
// account, the printed chart list and the account editor on a listed account.
//
// Opened from the settings menu:
//   ui::Screen::open<master::prtKanjoKamokuSet>(menu);
// it hides the menu and shows it again when it unloads. The screen hides
// itself while the account editor is open; the editor brings it back.
#include <QString>

#include "master/chart_model.h"
#include "screen_platform/ui/screen.h"

class QComboBox;
class QPushButton;

namespace quilbo::ui {
class SheetGrid;
}

namespace quilbo::master {

class prtKanjoKamokuSet : public ui::Screen {
  Q_OBJECT
 public:
  prtKanjoKamokuSet();

  // Grid columns.
  enum Col { ColCode = 1, ColName = 2, ColSide = 3, ColKocode = 4, ColJun = 5, ColHojo = 6, ColCount = 6 };
  static constexpr int kMinRows = 13;

  QComboBox* cmbDaiBunrui;
  QComboBox* cmbChuBunrui;
  QComboBox* cmbSyoBunrui;
  ui::SheetGrid* spdSS;
  QPushButton* cmdSyusei;
  QPushButton* cmdDelete;
  QPushButton* cmdInsatu;
  QPushButton* cmdBack;

  void cmbDaiBunrui_Click();
  void cmbChuBunrui_Click();
  void cmbSyoBunrui_Click();
  // Fills the grid with the posting accounts directly under the node.
  bool set_sheet_data(const QString& node);
  void cmdSyusei_Click();
  void cmdDelete_Click();
  void cmdInsatu_Click();

  // The account of the grid's active row; an empty kocode when the row holds
  // no account.
  ChartAccount activeAccount() const;
  // The editor stored the account: its grid row shows what was stored.
  void accountStored(const ChartAccount& account);

  // The chosen node codes ("0" when nothing is chosen at that level) and the
  // node whose accounts the grid lists.
  const QString& chosenMajor() const { return daiCode_; }
  const QString& chosenMiddle() const { return chuCode_; }
  const QString& chosenMinor() const { return syoCode_; }
  const QString& listedNode() const { return gridNode_; }

 protected:
  bool loadScreen() override;

 private:
  void fillList(QComboBox* list, const std::vector<ChartNode>& nodes);
  QString chosenCode(const QComboBox* list) const;
  void clearGrid();
  void writeRow(int row, const ChartAccount& a);
  int rowOf(const QString& kocode) const;
  void updateButtons();
  // A failed step: the loaded flag goes false and the screen closes (at once
  // after the load, at its first activation during the load).
  void fail();

  QString daiCode_ = QStringLiteral("0");
  QString chuCode_ = QStringLiteral("0");
  QString syoCode_ = QStringLiteral("0");
  QString gridNode_;
  bool gridFocused_ = false;
  bool loading_ = false;
  bool failed_ = false;
};

}  // namespace quilbo::master
