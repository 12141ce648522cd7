#pragma once
// FileDialog "文件选择对话框": the program's own modal folder picker. The
// backup, restore, month and edition screens show it to choose the folder
// their files are written to or read from; it lists the drives (the mounted,
// readable volumes and "/"), the folders of the chosen one and, for
// orientation, the files of the chosen folder that match the caller's
// names (letter case ignored).
//
// Usage:
//   const PickResult r = FileDialog::pick(this, BackupFilesPattern());
//   if (!r.ok) return;                      // cancelled
//   const QString folder = r.folderWithSeparator();
//   if (r.fileCount != 11 && r.fileCount != 23) ...
//
// After OK the picker stays loaded and hidden, so the next showing starts in
// the folder chosen last; after Cancel it is unloaded and the next showing
// starts in the process's current folder.
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "screen_platform/ui/screen.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quilbo::maintenance {

// The names the file list shows and the entry of the kind list.
struct FilePattern {
  QStringList names;  // wildcards allowed ("*.csv"); compared without regard to case
  QString kind;       // "*.txt" or "*.csv"
};

// "T_001.txt" to "T_023.txt", kind "*.txt": backup, restore, edition exchange.
FilePattern BackupFilesPattern();
// "*.csv": month export.
FilePattern MonthExportPattern();
// "Data<cid>_<month>.CSV" and "Kaisha<cid>_<month>.CSV" (month "00" when
// none is chosen), kind "*.csv": month import.
FilePattern MonthImportPattern(const QString& cid, const QString& month);

// The names of folder's files that match pattern (letter case ignored), in
// the order the picker lists them; hidden files are not listed.
QStringList MatchingFiles(const QString& folder, const FilePattern& pattern);

struct PickResult {
  bool ok = false;     // DialogResult was "ok"
  QString folder;      // the folder list's path
  int fileCount = 0;   // entries of the file list
  QStringList files;   // their names
  // The folder with a trailing separator, as callers join file names to it.
  QString folderWithSeparator() const;
};

// The folder list: the chosen folder's ancestors from its drive's root down,
// then its subfolders. Double-clicking an entry makes it the path.
class FolderList : public QListWidget {
  Q_OBJECT
 public:
  FolderList();
  QString path() const { return path_; }
  void setPath(const QString& path);
  // The entry of a folder, or nullptr.
  QListWidgetItem* itemForPath(const QString& path) const;

 signals:
  void pathChanged(const QString& path);

 private:
  QString path_;
};

class FileDialog : public ui::Screen {
  Q_OBJECT
 public:
  FileDialog();

  // Shows the picker modally over owner and waits until it is accepted or
  // closed. pattern empty keeps the pattern of the last showing.
  static PickResult pick(QWidget* owner, const std::optional<FilePattern>& pattern);

  // The drives the list offers; tests replace the source (an empty function
  // restores the mounted volumes).
  using DriveSource = std::function<QStringList()>;
  static void setDriveSource(DriveSource source);
  static QStringList drives();
  // The drive (of drives) that holds path: the longest root it lies under.
  static QString driveOf(const QString& path, const QStringList& drives);

  QString DialogResult;

  QComboBox* DriveList;
  FolderList* DirList;
  QListWidget* FileList;
  QListWidget* List1;
  QPushButton* cmdOk;
  QPushButton* cmdCancle;
  QLabel* lblPath;

 signals:
  void hidden();

 protected:
  bool loadScreen() override;
  void hideEvent(QHideEvent* event) override;
  // Going away, the picker first gives the keyboard back to its owner.
  void setVisible(bool visible) override;

 private:
  void activate(const std::optional<FilePattern>& pattern);
  void DriveList_Change(int index);
  void refreshFiles();
  void selectDrive(const QString& drive);

  FilePattern pattern_;
  bool changingDrive_ = false;
  QPointer<QWidget> owner_;  // the screen that showed the picker
};

}  // namespace quilbo::maintenance
