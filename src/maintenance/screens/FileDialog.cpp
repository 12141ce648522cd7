/*
 * A folder picker built from plain widgets: a drive box, a list of the chosen folder's ancestors
 * and subfolders, the files in that folder that match a pattern, and the pattern's kind. pick
 * shows the dialog application-modal and runs a local event loop until it hides or is destroyed.
 * OK sets DialogResult to "ok" and hides it, and only then does the result carry the folder and
 * its matching file names. A change of folder emits pathChanged, which updates the path label and
 * refills the file list. The drive box moves the folder list, and changingDrive_ keeps
 * programmatic changes of the box from counting as the user's.
 */
#include "maintenance/screens/FileDialog.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStyle>

#include "maintenance/file_set.h"
#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::maintenance {

namespace {

// The value DialogResult takes on OK; pick reads the dialog's lists only when DialogResult equals
// it.
const QString kOk = QStringLiteral("ok");

// One source shared by every dialog, kept in a function-local static; while it is empty, drives()
// falls back to MountedDrives.
FileDialog::DriveSource& DriveSourceSlot() {
  static FileDialog::DriveSource source;
  return source;
}

// "/" comes first, then each valid, ready, readable volume root, once each, in Qt's order.
QStringList MountedDrives() {
  QStringList drives{QStringLiteral("/")};
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady()) continue;
    const QString root = v.rootPath();
    if (root.isEmpty() || drives.contains(root) || !QFileInfo(root).isReadable()) continue;
    drives << root;
  }
  return drives;
}

// A drive is usable only as a directory that can be both listed (readable) and entered
// (executable).
bool Readable(const QString& folder) {
  const QFileInfo fi(folder);
  return fi.isDir() && fi.isReadable() && fi.isExecutable();
}

// The folder's own name in the list ("/" for the root).
QString ShownName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() ? path : name;
}

// Indents the name by two spaces per depth level and keeps the full path in Qt::UserRole, which
// itemForPath and the activation handler read back.
QListWidgetItem* FolderItem(const QString& path, int depth, const QIcon& icon) {
  auto* item = new QListWidgetItem(icon, QString(depth * 2, u' ') + ShownName(path));
  item->setData(Qt::UserRole, path);
  return item;
}

}  // namespace

FilePattern BackupFilesPattern() {
  FilePattern p;
  p.names = FolderFileNames();
  p.kind = QStringLiteral("*.txt");
  return p;
}

FilePattern MonthExportPattern() { return {{QStringLiteral("*.csv")}, QStringLiteral("*.csv")}; }

// An empty month becomes "00": cid "3" with month "" gives Data3_00.CSV and Kaisha3_00.CSV.
FilePattern MonthImportPattern(const QString& cid, const QString& month) {
  const QString m = month.isEmpty() ? QStringLiteral("00") : month;
  return {{QStringLiteral("Data%1_%2.CSV").arg(cid, m), QStringLiteral("Kaisha%1_%2.CSV").arg(cid, m)},
          QStringLiteral("*.csv")};
}

// Each name is a wildcard matched case-insensitively against the whole file name. Files come in
// case-insensitive name order, each at most once because of the break, and an unreadable folder
// gives an empty list.
QStringList MatchingFiles(const QString& folder, const FilePattern& pattern) {
  QList<QRegularExpression> patterns;
  for (const QString& n : pattern.names)
    patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(n),
                                   QRegularExpression::CaseInsensitiveOption);
  QStringList out;
  for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    for (const QRegularExpression& re : patterns) {
      if (re.match(name).hasMatch()) {
        out << name;
        break;
      }
    }
  }
  return out;
}

// Lets a file name be appended directly: "/data" gives "/data/", and "/" stays "/".
QString PickResult::folderWithSeparator() const {
  return folder.endsWith(u'/') ? folder : folder + u'/';
}

// ---- the folder list ----

FolderList::FolderList() {
  setObjectName(QStringLiteral("DirList"));
  // Open and closed folders share one row height.
  setIconSize(QSize(16, 16));
  // Enter or a double click on any row, ancestor or subfolder, moves to that row's path.
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    setPath(item->data(Qt::UserRole).toString());
  });
}

QListWidgetItem* FolderList::itemForPath(const QString& path) const {
  for (int i = 0; i < count(); ++i)
    if (item(i)->data(Qt::UserRole).toString() == path) return item(i);
  return nullptr;
}

void FolderList::setPath(const QString& path) {
  // A relative path resolves against the current directory, and "/a/b/../c" becomes "/a/c".
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
  // The ancestors, from the root down to the folder itself.
  QStringList chain;
  // Climbs until the root or a failed cdUp, prepending each step: "/home/u" gives "/", "/home",
  // "/home/u".
  for (QDir d(clean);; ) {
    chain.prepend(d.absolutePath());
    if (d.isRoot() || !d.cdUp()) break;
  }
  int depth = 0;
  QListWidgetItem* current = nullptr;
  for (const QString& p : chain) {
    current = FolderItem(p, depth++, open);
    addItem(current);
  }
  // Its subfolders.
  const QDir dir(clean);
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
    addItem(FolderItem(dir.filePath(name), depth, closed));
  setCurrentItem(current);
  // Showing the same folder again rebuilds the rows but emits nothing, so the label and file list
  // are not refreshed by it.
  const bool changed = clean != path_;
  path_ = clean;
  if (changed) emit pathChanged(path_);
}

// ---- the picker ----

FileDialog::FileDialog() {
  setObjectName(QStringLiteral("FileDialog"));
  // Its own caption, without the set name and the period label.
  setWindowTitle(QStringLiteral("文件选择对话框"));
  setScreenKeys(ui::ScreenKey::EnterAsTab | ui::ScreenKey::EscAsBackTab);

  auto label = [](const char* name, const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  FileList = new QListWidget;
  FileList->setObjectName(QStringLiteral("FileList"));
  // Shows only; pick returns every listed name, not a chosen one.
  FileList->setSelectionMode(QAbstractItemView::NoSelection);
  List1 = new QListWidget;
  List1->setObjectName(QStringLiteral("List1"));
  List1->setMaximumHeight(40);
  DirList = new FolderList;
  DriveList = new QComboBox;
  DriveList->setObjectName(QStringLiteral("DriveList"));
  lblPath = label("lblPath", QString());
  lblPath->setWordWrap(true);
  cmdOk = ui::MakeButton("cmdOk", QStringLiteral("确定"), QString(), QSize(90, 30));
  cmdCancle = ui::MakeButton("cmdCancle", QStringLiteral("取消"), QString(), QSize(90, 30));

  auto* grid = new QGridLayout;
  grid->addWidget(label("Label4", QStringLiteral("文件名字")), 0, 0);
  grid->addWidget(FileList, 1, 0, 3, 1);
  grid->addWidget(label("Label2", QStringLiteral("文件类型")), 4, 0);
  grid->addWidget(List1, 5, 0);
  grid->addWidget(label("Label3", QStringLiteral("文件路径")), 0, 1);
  grid->addWidget(lblPath, 1, 1);
  grid->addWidget(DirList, 2, 1, 2, 1);
  grid->addWidget(label("Label1", QStringLiteral("驱动器")), 4, 1);
  grid->addWidget(DriveList, 5, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOk);
  buttons->addWidget(cmdCancle);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  resize(560, 400);

  connect(DirList, &FolderList::pathChanged, this, [this](const QString& path) {
    lblPath->setText(QDir::toNativeSeparators(path));
    refreshFiles();
  });
  connect(DriveList, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!changingDrive_) DriveList_Change(index);
  });
  // OK hides rather than closes, so pick can still read the lists. Cancel closes and leaves
  // DialogResult as activate cleared it.
  connect(cmdOk, &QPushButton::clicked, this, [this] {
    DialogResult = kOk;
    hide();
  });
  connect(cmdCancle, &QPushButton::clicked, this, &QWidget::close);
}

void FileDialog::setDriveSource(DriveSource source) { DriveSourceSlot() = std::move(source); }

QStringList FileDialog::drives() {
  const DriveSource& s = DriveSourceSlot();
  return s ? s() : MountedDrives();
}

// Takes the longest drive root containing the path, since "/" contains every path. With drives "/"
// and "/mnt/usb", "/mnt/usb/a" gives "/mnt/usb"; it is empty when no drive contains the path.
QString FileDialog::driveOf(const QString& path, const QStringList& drives) {
  const QString p = QDir::cleanPath(path);
  QString best;
  for (const QString& d : drives) {
    const QString root = QDir::cleanPath(d);
    const bool under = root == u"/" || p == root || p.startsWith(root + u'/');
    if (under && root.size() > best.size()) best = root;
  }
  return best;
}

bool FileDialog::loadScreen() {
  // As designed: the month files' kind until a caller names its own.
  pattern_ = MonthExportPattern();
  changingDrive_ = true;
  // Filled under the guard so that the first item's index change does not navigate. The folder
  // list then opens at the process's current directory.
  for (const QString& d : drives()) DriveList->addItem(QDir::toNativeSeparators(d), QDir::cleanPath(d));
  changingDrive_ = false;
  DirList->setPath(QDir::currentPath());
  selectDrive(driveOf(DirList->path(), drives()));
  return true;
}

void FileDialog::selectDrive(const QString& drive) {
  changingDrive_ = true;
  // An unlisted drive gives index -1, which leaves the box with no selection.
  DriveList->setCurrentIndex(DriveList->findData(drive));
  changingDrive_ = false;
}

void FileDialog::activate(const std::optional<FilePattern>& pattern) {
  // Cleared on each showing so an earlier OK does not count again. Without a pattern, the previous
  // one stays, which is MonthExportPattern after loadScreen.
  DialogResult.clear();
  centre();
  if (pattern) pattern_ = *pattern;
  List1->clear();
  List1->addItem(pattern_.kind);
  refreshFiles();
}

void FileDialog::DriveList_Change(int index) {
  // Remembered before anything moves, so Cancel can put the box back to the folder still shown.
  const QString remembered = DirList->path();
  const QString drive = DriveList->itemData(index).toString();
  for (;;) {
    if (Readable(drive)) {
      DirList->setPath(drive);
      return;
    }
    const ui::Answer a = ui::ShowMessageTitled(QStringLiteral("Warning"), QStringLiteral("请确定磁盘已插入或者磁盘未损坏。"),
                                               ui::Icon::Exclamation, ui::Buttons::RetryCancel, ui::Answer::Retry);
    // Retry checks the same drive again; any other answer gives up.
    if (a != ui::Answer::Retry) break;
  }
  // The drive list goes back to the drive of the folder shown.
  selectDrive(driveOf(remembered, drives()));
}

void FileDialog::refreshFiles() {
  FileList->clear();
  FileList->addItems(MatchingFiles(DirList->path(), pattern_));
}

void FileDialog::setVisible(bool visible) {
  // The keyboard goes back to the owner only when a visible dialog is hidden.
  if (!visible && isVisible()) ui::ReturnKeyboardTo(owner_);
  ui::Screen::setVisible(visible);
}

void FileDialog::hideEvent(QHideEvent* event) {
  ui::Screen::hideEvent(event);
  // This signal is one of the two that end pick's event loop.
  emit hidden();
}

PickResult FileDialog::pick(QWidget* owner, const std::optional<FilePattern>& pattern) {
  QPointer<FileDialog> d = ui::Screen::load<FileDialog>();
  d->activate(pattern);
  // Set after activate; setVisible hands the keyboard back to it on hide.
  d->owner_ = owner;
  d->setWindowModality(Qt::ApplicationModal);
  if (owner) d->setWindowIcon(owner->windowIcon());
  QEventLoop loop;
  connect(d, &FileDialog::hidden, &loop, &QEventLoop::quit);
  connect(d, &QObject::destroyed, &loop, &QEventLoop::quit);
  d->show();
  d->raise();
  d->activateWindow();
  loop.exec();
  PickResult r;
  // If the dialog was destroyed, the QPointer is null and the result stays not ok. Otherwise
  // fileCount and files are everything the file list shows for the chosen folder.
  if (FileDialog* shown = d.data(); shown && shown->DialogResult == kOk) {
    r.ok = true;
    r.folder = shown->DirList->path();
    r.fileCount = shown->FileList->count();
    for (int i = 0; i < shown->FileList->count(); ++i) r.files << shown->FileList->item(i)->text();
  }
  return r;
}

}  // namespace quilbo::maintenance
