#pragma once
// The books record screen "账套选项": registers further sets of books (new
// mode) and keeps the current set's record (edit mode). The opener chooses
// the mode when the screen opens: new mode from the main window,
//   OpenScreen(screens::InpKaisyaJoho, mainWindow, ui::OpenerMode::Hide, BooksRecordMode::New);
// edit mode from the settings menu (or the main window's redirect):
//   OpenScreen(screens::InpKaisyaJoho, menuOrMainWindow, ui::OpenerMode::Hide,
//              BooksRecordMode::Edit);
// The opener is hidden while the screen is open. Closing shows the settings
// menu in edit mode (loading it when needed, as after the main window's
// redirect of a preset set) and the main window in new mode. In edit mode the
// close first brings WK_COMPANY in line with a saved record (unload_form).
//
// A registered set is appended to the main window's set list; a saved name
// and a deleted set reach the list through the announced change of the
// books record (the main window brings it in line).
#include <QHash>
#include <QString>

#include "screen_platform/ui/screen.h"
#include "screen_links/screen_links.h"
#include "shell/company_record.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quilbo::ui {
class ByteLimitedEdit;
class DateBox;
class NumberBox;
}  // namespace quilbo::ui

namespace quilbo::shell {

class InpKaisyaJoho : public ui::Screen {
  Q_OBJECT
 public:
  explicit InpKaisyaJoho(BooksRecordMode mode = BooksRecordMode::New);

  bool editMode() const { return editMode_; }

  // The procedures of the screen.
  bool set_data_to_form();
  bool kaisha_num_check();
  void lock_if_full();
  void reset_form();
  // True when it found and reported an error (the focus is then on the field).
  bool kaisha_input_check();
  void apply_period_rule();
  bool update_data();
  void cmdTouroku_Click();
  void cmdCancel_Click();
  void cmdDelete_Click();
  void cmdQuestion1_Click();

  // The boxes' values as the row stores them.
  CompanyRecord record() const;
  // The caption a box carries.
  QString captionOf(const QWidget* box) const;

  ui::ByteLimitedEdit* txtKaisyaName;
  ui::ByteLimitedEdit* txtKaisyaFurigana;
  ui::ByteLimitedEdit* txtYubin;
  ui::ByteLimitedEdit* txtTodohuken;
  ui::ByteLimitedEdit* txtJyusho1;
  ui::ByteLimitedEdit* txtJyusho2;
  ui::ByteLimitedEdit* txtTel;
  ui::ByteLimitedEdit* txtFax;
  ui::ByteLimitedEdit* txtDaihyoName;
  ui::ByteLimitedEdit* txtDaihyoYakusyoku;
  ui::ByteLimitedEdit* txtRuzuziNendo;
  ui::NumberBox* txtShihonkin;
  ui::DateBox* txtSeturituNen;
  ui::DateBox* txtKisyubi;
  ui::DateBox* txtKimatubi;
  ui::NumberBox* numRate;

  QRadioButton* optHojin;
  QRadioButton* optKojin;
  QRadioButton* optTujo;
  QRadioButton* optKichu;
  QRadioButton* optRateYes;
  QRadioButton* optRateNo;

  QPushButton* cmdTouroku;
  QPushButton* cmdCancel;
  QPushButton* cmdDelete;
  QPushButton* cmdBack;
  QPushButton* cmdQuestion1;

  // The period block, the representative's frame and the name and address frame.
  QGroupBox* fraPeriod;
  QGroupBox* fraRate;
  QGroupBox* fraDaihyo;
  QGroupBox* fraName;
  QLabel* lblYuan;  // "元"
  QLabel* lblQi;    // "期"

 protected:
  bool loadScreen() override;
  void unloadScreen() override;
  void restoreOpener() override;
  bool screenKey(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildControls();
  void connectHandlers();
  // The company or individual layout; selects its option.
  void setKind(bool corporate);
  void fill(const CompanyRecord& r);
  void setEditButtons(bool enabled);
  // Any edit or option click: "确 定" and "取 消" become enabled.
  void edited();
  // Both dates and the period-kind options are locked while a day voucher
  // of the set carries a balance; false when the check failed (its box,
  // naming procedure, shown).
  bool lockPeriodIfVouchers(const QString& procedure);
  void focusField(CompanyField field);
  void registerSet();

  bool editMode_ = false;
  // True while the program fills the boxes: such changes are no edits.
  bool filling_ = false;
  // The shown period is a proposal that differs from the stored one: it
  // counts as an edit, so "确 定" can store it.
  bool proposalShown_ = false;
  // The limit was reached while loading: the focus goes to "返回上一页"
  // once the screen is shown.
  bool focusBackOnShow_ = false;
  QHash<const QWidget*, QLabel*> captions_;
};

}  // namespace quilbo::shell
