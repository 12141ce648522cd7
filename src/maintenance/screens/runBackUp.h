#pragma once
// runBackUp "账套数据表处理": backup of the current set into a folder the
// user picks, restore of the set from such a folder, and compaction of the
// database file. Opened from the data-processing menu, which it hides:
//
//   shell::LinkScreen<maintenance::runBackUp>(shell::screens::runBackUp);
#include "maintenance/backup_writer.h"
#include "maintenance/restore.h"
#include "screen_platform/ui/screen.h"

class QLabel;
class QPushButton;
class QWidget;

namespace quilbo::maintenance {

class runBackUp : public ui::Screen {
  Q_OBJECT
 public:
  runBackUp();

  QString ScreenTitle;

  QPushButton* cmdBackUp;
  QPushButton* cmdLoalBack;
  QPushButton* cmdCompack;
  QPushButton* cmdBack;
  QPushButton* cmdQuestion;
  QLabel* lblMessage;
  QLabel* lblReadMe;

 protected:
  bool loadScreen() override;
  bool screenKey(QKeyEvent* event) override;

 private:
  void cmdBackUp_Click();
  void cmdLoalBack_Click();
  void cmdCompack_Click();
  void cmdQuestion_Click();
  void showProgress(const QString& text);
  void endProgress();
};

// The question before a restore replaces the set's books: the set, the
// period and (when the folder records it) the backup's time; without a
// record, the warning that completeness cannot be checked comes first.
QString RestoreQuestion(const QString& folder, const FolderContents& contents);

// DataBackUp as the screens run it (the backup screen, the year-end's copy
// of the current year, the exit of the main window): an empty set name is
// the set list's text; from the moment the files are written the hourglass
// shows and messageLabel (the caller's lblMessage, its text set by the
// caller) is visible; "数据备份成功！" when request.showNotice asks for it;
// then the label hidden, caller repainted, and a failure's box. A database
// file another program holds is asked about (重试/取消, "不备份") until the
// backup is written or the user cancels. True when the backup was written.
bool DataBackUpOnScreen(BackupRequest request, QWidget* caller = nullptr, QLabel* messageLabel = nullptr);

}  // namespace quilbo::maintenance
