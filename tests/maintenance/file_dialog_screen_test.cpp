/*
 * Drives the maintenance file picker through its real widgets, with a fixture that builds a
 * temporary folder tree, makes its root the process's current folder and swaps in a drive list of
 * its own. Each test calls pick(), which queues the simulated user's clicks on a zero-delay timer
 * and then calls FileDialog::pick; that call blocks in the modal picker until a click closes it,
 * then hands back the PickResult. The picker can outlive a showing, so TearDown deletes any one
 * still found and restores the drive source and the current folder.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "maintenance/screens/FileDialog.h"
#include "screen_platform/ui/messages.h"
#include "widgets/driving.h"

using namespace quilbo;
using maintenance::FileDialog;
using maintenance::PickResult;

namespace {

// Opening for writing creates the empty file; on failure the ASSERT only returns from this helper.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A folder tree: root/backup holds the current year's 11 backup files (one
// in other letter case) and files of other names; root/month holds month
// files of two sets and two months.
class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCurrent = QDir::currentPath();
    root = QDir::cleanPath(tmp.path());
    QDir(root).mkpath("backup/inner");
    QDir(root).mkpath("month");
    // Names are padded to three digits, so i = 7 gives T_007.txt; number 3 gets a lower-case name
    // and upper-case extension, so the count of 11 also checks that the pattern ignores letter
    // case.
    for (int i = 1; i <= 11; ++i)
      Touch(root + QStringLiteral("/backup/") + (i == 3 ? QStringLiteral("t_003.TXT") : QStringLiteral("T_%1.txt").arg(i, 3, 10, QLatin1Char('0'))));
    // These three match no backup name, so they must stay out of the list of 11.
    Touch(root + "/backup/T_024.txt");
    Touch(root + "/backup/readme.txt");
    Touch(root + "/backup/T_001.txt.bak");
    // For set 01 and month 04 only the first two match: Data02_04 is another set, Data01_05
    // another month, and notes.csv no month file.
    for (const char* name : {"data01_04.csv", "KAISHA01_04.CSV", "Data02_04.CSV", "Data01_05.CSV", "notes.csv"})
      Touch(root + "/month/" + name);
    // The first showing of a new picker opens in this folder.
    QDir::setCurrent(root);
    // The third drive does not exist, so choosing it makes the picker ask Retry or Cancel.
    FileDialog::setDriveSource([this] { return QStringList{"/", root, "/nonexistent-quilbo-drive"}; });
  }
  void TearDown() override {
    // An accepted picker is only hidden, so it would carry its folder and pattern into the next
    // test.
    if (auto* d = ui::Screen::find<FileDialog>()) delete d;
    FileDialog::setDriveSource({});
    QDir::setCurrent(oldCurrent);
  }

  // Shows the picker and lets the user act on it once it is up.
  PickResult pick(const std::optional<maintenance::FilePattern>& pattern, std::function<void(FileDialog&)> user,
                  QWidget* owner = nullptr) {
    // The timer fires only once pick() below has entered the picker's modal loop; a failed ASSERT
    // there leaves just this lambda, so user() is not reached.
    QTimer::singleShot(0, [user] {
      FileDialog* d = ui::Screen::find<FileDialog>();
      ASSERT_NE(d, nullptr);
      EXPECT_TRUE(d->isVisible());
      EXPECT_TRUE(d->isModal());
      EXPECT_TRUE(d->DialogResult.isEmpty());
      test::ShowActive(*d);
      user(*d);
    });
    return FileDialog::pick(owner, pattern);
  }

  // Scrolls the item into view so its rectangle centre lands inside the viewport, then clicks and
  // double-clicks there as a user would.
  static void OpenFolder(FileDialog& d, const QString& path) {
    QListWidgetItem* item = d.DirList->itemForPath(path);
    ASSERT_NE(item, nullptr) << path.toStdString();
    d.DirList->scrollToItem(item);
    const QPoint at = d.DirList->visualItemRect(item).center();
    QTest::mouseClick(d.DirList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d.DirList->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(d.DirList->path(), path);
  }

  static QStringList Files(const FileDialog& d) {
    QStringList out;
    for (int i = 0; i < d.FileList->count(); ++i) out << d.FileList->item(i)->text();
    return out;
  }

  QTemporaryDir tmp;
  QString root;
  QString oldCurrent;
};

}  // namespace

TEST_F(Picker, BackupFolderListsExactlyTheBackupFilesAndOkKeepsTheFolder) {
  const PickResult r = pick(maintenance::BackupFilesPattern(), [this](FileDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("文件选择对话框"));
    EXPECT_EQ(d.DirList->path(), root);  // the process's current folder
    EXPECT_EQ(d.DriveList->currentData().toString(), root);
    ASSERT_EQ(d.List1->count(), 1);
    EXPECT_EQ(d.List1->item(0)->text(), QStringLiteral("*.txt"));
    EXPECT_TRUE(Files(d).isEmpty());
    OpenFolder(d, root + "/backup");
    // T_001 to T_011, t_003.TXT among them.
    EXPECT_EQ(d.FileList->count(), 11);
    EXPECT_TRUE(Files(d).contains("t_003.TXT"));
    EXPECT_FALSE(Files(d).contains("T_024.txt"));
    d.cmdOk->click();
  });
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.folder, root + "/backup");
  EXPECT_EQ(r.folderWithSeparator(), root + "/backup/");
  EXPECT_EQ(r.fileCount, 11);
  // Accepted: hidden, not unloaded; the next showing starts there, and a
  // caller without a pattern of its own keeps the last one.
  FileDialog* kept = ui::Screen::find<FileDialog>();
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->isVisible());
  EXPECT_EQ(kept->DialogResult, QStringLiteral("ok"));
  // With no pattern given, the kept picker reuses *.txt and opens in root/backup.
  const PickResult again = pick(std::nullopt, [this](FileDialog& d) {
    EXPECT_EQ(d.DirList->path(), root + "/backup");
    EXPECT_EQ(d.FileList->count(), 11);
    d.cmdCancle->click();
  });
  EXPECT_FALSE(again.ok);
}

TEST_F(Picker, MonthImportListsTheTwoFilesOfTheSetAndMonthInAnyCase) {
  struct Case {
    QString month;
    QStringList files;
  };
  const Case cases[] = {
      {"04", {"data01_04.csv", "KAISHA01_04.CSV"}},
      {"", {}},  // no month chosen: the "00" names
  };
  for (const Case& c : cases) {
    const PickResult r = pick(maintenance::MonthImportPattern("01", c.month), [&](FileDialog& d) {
      OpenFolder(d, root + "/month");
      EXPECT_EQ(d.List1->item(0)->text(), QStringLiteral("*.csv"));
      EXPECT_EQ(Files(d), c.files);
      d.cmdOk->click();
    });
    EXPECT_EQ(r.fileCount, c.files.size());
  }
  EXPECT_EQ(maintenance::MonthImportPattern("07", "").names,
            QStringList({"Data07_00.CSV", "Kaisha07_00.CSV"}));
  // The picker kept from the last OK opens in root/month, and every one of its five .csv files is
  // listed.
  const PickResult all = pick(maintenance::MonthExportPattern(), [&](FileDialog& d) {
    EXPECT_EQ(Files(d).size(), 5);
    d.cmdOk->click();
  });
  EXPECT_EQ(all.fileCount, 5);
}

TEST_F(Picker, CancelUnloadsAndTheNextShowingStartsInTheCurrentFolder) {
  const PickResult r = pick(maintenance::BackupFilesPattern(), [this](FileDialog& d) {
    OpenFolder(d, root + "/backup");
    OpenFolder(d, root + "/backup/inner");
    OpenFolder(d, root);  // back up through an ancestor entry
    OpenFolder(d, root + "/backup");
    d.cmdCancle->click();
  });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.fileCount, 0);
  // Cancel schedules the picker's deletion, so deferred deletes must run before the lookup can
  // find nothing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ui::Screen::find<FileDialog>(), nullptr);
  // Closing by the title bar is a cancel as well.
  const PickResult closed = pick(maintenance::BackupFilesPattern(), [this](FileDialog& d) {
    EXPECT_EQ(d.DirList->path(), root);
    d.close();
  });
  EXPECT_FALSE(closed.ok);
}

TEST_F(Picker, AnUnreadableDriveAsksRetryOrCancelAndCancelKeepsTheShownDrive) {
  ui::MessageRecorder boxes;
  // The answers are used in order: Retry asks again, and Cancel then ends the attempt.
  boxes.answerNext(ui::Answer::Retry);
  boxes.answerNext(ui::Answer::Cancel);
  const PickResult r = pick(maintenance::BackupFilesPattern(), [this](FileDialog& d) {
    OpenFolder(d, root + "/backup");
    d.DriveList->setCurrentIndex(d.DriveList->findData("/nonexistent-quilbo-drive"));
    // After Cancel the shown drive goes back to the one already shown and the folder stays where
    // it was.
    EXPECT_EQ(d.DriveList->currentData().toString(), root);
    EXPECT_EQ(d.DirList->path(), root + "/backup");
    // A readable drive moves the folder list to it.
    d.DriveList->setCurrentIndex(d.DriveList->findData("/"));
    EXPECT_EQ(d.DirList->path(), "/");
    d.cmdOk->click();
  });
  ASSERT_EQ(boxes.seen().size(), 2u);  // asked again after Retry
  for (const auto& box : boxes.seen()) {
    EXPECT_EQ(box.text, QStringLiteral("请确定磁盘已插入或者磁盘未损坏。"));
    EXPECT_EQ(box.title, QStringLiteral("Warning"));
    EXPECT_EQ(box.buttons, ui::Buttons::RetryCancel);
    EXPECT_EQ(box.icon, ui::Icon::Exclamation);
  }
  EXPECT_EQ(r.folder, "/");
  // The longest drive that holds the path wins. "/media/usbx" only shares characters with
  // "/media/usb" and is not inside it, so "/" is returned.
  EXPECT_EQ(FileDialog::driveOf("/media/usb/a", {"/", "/media/usb", "/media"}), "/media/usb");
  EXPECT_EQ(FileDialog::driveOf("/media/usbx", {"/", "/media/usb"}), "/");
}

// Closed by OK or by Cancel, the picker gives the keyboard back to the
// screen that showed it.
TEST_F(Picker, TheKeyboardGoesBackToTheScreenThatShowedIt) {
  QWidget owner;
  auto* box = new QLineEdit(&owner);
  test::ShowActive(owner);
  box->setFocus();
  // Walks both buttons through pointers to members, so OK and Cancel run the same checks.
  for (QPushButton* FileDialog::*button : {&FileDialog::cmdOk, &FileDialog::cmdCancle}) {
    pick(maintenance::BackupFilesPattern(), [button](FileDialog& d) { (d.*button)->click(); }, &owner);
    // Lets the owner window become active and take focus back before the checks.
    test::Settle();
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    EXPECT_EQ(QApplication::focusWidget(), box);
  }
}

TEST_F(Picker, EnterAndEscMoveBetweenControls) {
  pick(maintenance::BackupFilesPattern(), [](FileDialog& d) {
    test::Focus(*d.cmdOk);
    // Enter only moves focus to another control, and Esc moves it back to OK.
    test::Press(Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());  // Enter does not accept
    EXPECT_NE(QApplication::focusWidget(), d.cmdOk);
    test::Press(Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());  // nor does Esc cancel
    EXPECT_EQ(QApplication::focusWidget(), d.cmdOk);
    d.cmdOk->click();
  });
}
