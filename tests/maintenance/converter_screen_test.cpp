// The edition-exchange screen driven as a user drives it: keys, buttons, the
// file picker, the notices.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "fixtures/test_database.h"
#include "maintenance/screens/FileDialog.h"
#include "maintenance/file_set.h"
#include "maintenance/screens/runConverter.h"
#include "platform/core/run_state.h"
#include "screen_platform/ui/messages.h"
#include "widgets/driving.h"

using namespace quilbo;
using maintenance::ChosenFolder;
using maintenance::runConverter;
using quilbo::testing::TestDatabase;

namespace {

// Lists plain and hidden files sorted by name, so two listings of the same folder compare equal
// only when exactly the same names are present.
QStringList FileNames(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

class ConverterScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // Run state is shared by all tests, and some cases change CurrentCID and NowYearLoaded, so
    // every SetUp sets them again.
    quilbo::Run().CurrentCID = QStringLiteral("01");
    quilbo::Run().NowYearLoaded = true;
    quilbo::Run().PeriodLabel = QStringLiteral("旧标签");
    quilbo::Run().DataMenuTitle = QStringLiteral("数据处理");
    ui::SetCurrentSetNameSource([] { return QStringLiteral("家庭账簿"); });
    // WK_COMPANY is emptied and then refilled with set 01's books record only.
    t.connection().exec("DELETE FROM WK_COMPANY");
    t.connection().exec("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = '01'");
    // This is the row whose TENAME the tests overwrite with 'x'; a successful import must bring
    // back this value.
    t.connection().exec("INSERT INTO T_TEKIYO VALUES ('01', '001', '水电费')");
    menu.setWindowTitle("menu");
    test::ShowActive(menu);
    // The screen is opened with the menu as its parent; the first test expects the menu hidden
    // while the screen is open and shown again once it closes.
    screen = ui::Screen::open<runConverter>(&menu);
    test::ShowActive(*screen);
    // Key presses go to the focused widget, so each test starts with focus on cmdBackUp inside the
    // screen.
    test::Focus(*screen->cmdBackUp);
  }
  void TearDown() override {
    // Empties the chooser that Choose may have installed, so it does not carry over into the next
    // test.
    runConverter::setFolderChooser({});
    // The first test closes the screen itself, so it is closed here only if it is still open.
    // Settle then lets pending events run before any file dialog left behind is deleted.
    if (auto* s = ui::Screen::find<runConverter>()) s->close();
    test::Settle();
    if (auto* d = ui::Screen::find<maintenance::FileDialog>()) delete d;
    ui::SetCurrentSetNameSource({});
  }
  void Choose(const QString& folder) {
    // FileNames runs inside the lambda, so the list handed over reflects the folder when the
    // screen asks for it, not when Choose was called.
    runConverter::setFolderChooser([folder](QWidget*) {
      return std::optional<ChosenFolder>(ChosenFolder{folder, FileNames(folder)});
    });
  }
  void Key(Qt::Key k) {
    test::Press(k);
    // Settling after the press lets the key's whole effect finish before the test asserts on it.
    test::Settle();
  }

  TestDatabase t;
  // Records every message box the screen shows, so tests read texts and icons from it instead of
  // showing real boxes.
  ui::MessageRecorder boxes;
  QWidget menu;
  runConverter* screen = nullptr;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(ConverterScreen, OpensWithItsCaptionTheJapaneseListAndTheLimitInItsHelp) {
  EXPECT_EQ(screen->windowTitle(), QStringLiteral("家庭账簿 — 旧标签 — 中日文版数据变换处理"));
  EXPECT_TRUE(screen->optNo->isChecked());
  EXPECT_FALSE(screen->lblMessage->isVisible());
  EXPECT_EQ(screen->lblReadMe->text(), QStringLiteral("使用中日文版数据变换功能，可以避免数据重复录入，提高工作效率。\r\n"));
  EXPECT_FALSE(menu.isVisible());
  QTest::mouseClick(screen->cmdQuestion, Qt::LeftButton);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::Information);
  EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("单击“中文版数据导出”，将录入的数据导出供日文版系统导入用。\r\n"
                                                          "单击“日文版数据导入”，将日文版数据导入本系统。\r\n")));
  EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("与日文版逐行一致的字符对照表")));
  // The X key closes the screen, which brings the parent menu back.
  Key(Qt::Key_X);
  EXPECT_EQ(ui::Screen::find<runConverter>(), nullptr);
  EXPECT_TRUE(menu.isVisible());
}

TEST_F(ConverterScreen, ExportThroughThePickerThenImportWithTheChineseList) {
  // The real picker: the user goes to the folder and presses OK.
  QTimer::singleShot(0, [this] {
    auto* d = ui::Screen::find<maintenance::FileDialog>();
    ASSERT_NE(d, nullptr);
    d->DirList->setPath(QDir::cleanPath(dir.path()));
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
  });
  // The progress text is gone by the time the closing box shows.
  QStringList seen;
  ui::Presenter recorder = ui::SetPresenter([&](const ui::MessageRequest& r) {
    seen << r.text + (screen->lblMessage->isVisible() ? " (progress shown)" : "");
    return r.defaultButton;
  });
  Key(Qt::Key_C);
  ui::SetPresenter(recorder);
  EXPECT_EQ(FileNames(dir.path()).size(), 24);  // and their set record
  EXPECT_EQ(seen, QStringList{QStringLiteral("数据导出成功！")});
  EXPECT_FALSE(screen->lblMessage->isVisible());
  EXPECT_EQ(screen->focusWidget(), screen->cmdBack);

  // The row is changed after the export, so the later import can be seen writing the exported
  // value back.
  t.connection().exec("UPDATE T_TEKIYO SET TENAME = 'x'");
  test::ShowActive(*screen);
  // Names differing in letter case only are the same files to the picker.
  ASSERT_TRUE(QDir(dir.path()).rename("T_010.txt", "t_010.TXT"));
  boxes.clear();
  Choose(dir.path());
  QTest::mouseClick(screen->optYes, Qt::LeftButton);
  // Clicking the radio button moved focus to it, so focus goes back to cmdBackUp before J is
  // pressed.
  test::Focus(*screen->cmdBackUp);
  Key(Qt::Key_J);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("日文版数据导入成功！")});
  EXPECT_EQ(t.connection().scalar("SELECT TENAME FROM T_TEKIYO WHERE CID = '01'").toString(), QStringLiteral("水电费"));
  // The period label of the imported books record, in the caption (the
  // data menu, a screen, follows the announced record by itself).
  EXPECT_EQ(quilbo::Run().PeriodLabel, QStringLiteral("2000年度"));
  EXPECT_EQ(screen->windowTitle(), QStringLiteral("家庭账簿 — 2000年度 — 中日文版数据变换处理"));
}

TEST_F(ConverterScreen, ImportIsRefusedBeforeAnythingChanges) {
  Choose(dir.path());
  Key(Qt::Key_C);
  ASSERT_EQ(FileNames(dir.path()).size(), 24);
  const QString label = quilbo::Run().PeriodLabel;

  struct Case {
    const char* what;
    std::function<void()> prepare;
    QString message;
  };
  QTemporaryDir partial;
  // Only T_001.txt through T_022.txt are copied, so this folder lacks the other files and the set
  // record.
  for (int i = 1; i <= 22; ++i) {
    // Pads to three digits with zeros, for example i = 7 gives T_007.txt.
    const QString name = QStringLiteral("T_%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    QFile::copy(QDir(dir.path()).filePath(name), QDir(partial.path()).filePath(name));
  }
  const Case cases[] = {
      {"22 files", [&] { Choose(partial.path()); }, QStringLiteral("没找到符合条件的数据，中止日文版数据导入处理。")},
      {"another set", [&] { Choose(dir.path()); quilbo::Run().CurrentCID = QStringLiteral("02"); },
       QStringLiteral("要导入的数据不是现在使用中的家庭账簿的数据，\n\n中止日文版数据导入处理。")},
      {"previous year loaded", [&] { Choose(dir.path()); quilbo::Run().NowYearLoaded = false; },
       QStringLiteral("现在使用的是上一年度的数据，不能导入。请先返回本年度，再进行日文版数据导入处理。")},
  };
  for (const Case& c : cases) {
    boxes.clear();
    c.prepare();
    // Set to 'x' in every case, so an unchanged 'x' afterwards shows that the refusal came before
    // any write.
    t.connection().exec("UPDATE T_TEKIYO SET TENAME = 'x'");
    Key(Qt::Key_J);
    EXPECT_EQ(boxes.texts(), QStringList{c.message}) << c.what;
    EXPECT_EQ(boxes.seen().front().icon, ui::Icon::Exclamation) << c.what;
    EXPECT_EQ(t.connection().scalar("SELECT TENAME FROM T_TEKIYO WHERE CID = '01'").toString(), "x") << c.what;
    EXPECT_EQ(quilbo::Run().PeriodLabel, label) << c.what;
    // Undoes what prepare changed, so the next case starts from set 01 with the current year
    // loaded.
    quilbo::Run().CurrentCID = QStringLiteral("01");
    quilbo::Run().NowYearLoaded = true;
  }
}

TEST_F(ConverterScreen, AnInterruptedExportIsPutInOrderBeforeTheFilesAreCounted) {
  Choose(dir.path());
  Key(Qt::Key_C);
  ASSERT_EQ(FileNames(dir.path()).size(), 24);
  const QStringList before = FileNames(dir.path());
  t.connection().exec("UPDATE T_TEKIYO SET TENAME = 'x'");
  // The next export ends with every earlier file aside and only its own
  // T_001.txt under its name.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    maintenance::SetWriterStepHook([](int step) {
      // Exit code 7 tells the parent that the hook cut the export; a normal end exits with 0 or 1.
      // Every other step returns true and goes on.
      if (step == 27) _exit(7);
      return true;
    });
    _exit(maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, dir.path()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 7);
  // Without QDir::Hidden only visible files are counted, and just one is left.
  ASSERT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

  boxes.clear();
  Choose(dir.path());
  test::Focus(*screen->cmdBackUp);
  Key(Qt::Key_J);
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("日文版数据导入成功！")});
  // The same names as after the first export: the import first put the earlier set back and
  // removed what the cut write had left.
  EXPECT_EQ(FileNames(dir.path()), before);
  EXPECT_EQ(t.connection().scalar("SELECT TENAME FROM T_TEKIYO WHERE CID = '01'").toString(), QStringLiteral("水电费"));

  // A folder that cannot be put in order: its reason.
  QFile journal(QDir(dir.path()).filePath("." + maintenance::FolderRecordName() + ".quilbo-journal"));
  ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
  journal.write("not a journal\r\n");
  journal.close();
  boxes.clear();
  Choose(dir.path());
  Key(Qt::Key_J);
  ASSERT_EQ(boxes.texts().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("有一次没有完成的写入"))) << boxes.texts()[0].toStdString();
}
