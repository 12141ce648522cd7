// The month export and import screens driven as the user drives them: from
// the data-processing menu, the month list, the question, the file picker,
// the notices and refusals.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "maintenance/screens/FileDialog.h"
#include "maintenance/file_set.h"
#include "maintenance/restore.h"
#include "maintenance/screens/runDatain.h"
#include "maintenance/screens/runDataout.h"
#include "fixtures/other_program.h"
#include "month_fixture.h"
#include "screen_platform/ui/messages.h"
#include "shell/screens/SaveUpdateMenu.h"
#include "screen_links/screen_links.h"
#include "widgets/driving.h"

using namespace quilbo;
using maintenance::FileDialog;
using maintenance::runDatain;
using maintenance::runDataout;
using quilbo::testing::ReadBytes;
using quilbo::testing::Snapshot;
using quilbo::testing::WriteBytes;

namespace {

// Each test starts from the data-processing menu with both month screens linked to its buttons and
// the file picker's drives limited to the root and the temporary folder, so the picker can reach
// the folder the fixture exports into.
class MonthScreens : public quilbo::testing::MonthFiles {
 protected:
  void SetUp() override {
    MonthFiles::SetUp();
    // The set name and period label feed the screens' titles, which the tests expect as "测试公司 — 第
    // 3 期 — …".
    ui::SetCurrentSetNameSource([] { return QStringLiteral("测试公司"); });
    quilbo::Run().PeriodLabel = QStringLiteral("第 3 期");
    shell::LinkScreen<runDataout>(shell::screens::runDataout);
    shell::LinkScreen<runDatain>(shell::screens::runDatain);
    FileDialog::setDriveSource([this] { return QStringList{"/", dir.path()}; });
    menu = ui::Screen::open<shell::SaveUpdateMenu>(nullptr);
    test::ShowActive(*menu);
  }
  // Deletes every top-level screen a test left open, then clears each global link and source that
  // SetUp set, so the next test starts without them.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* s = qobject_cast<ui::Screen*>(w)) delete s;
    shell::LinkScreen(shell::screens::runDataout, {});
    shell::LinkScreen(shell::screens::runDatain, {});
    FileDialog::setDriveSource({});
    ui::SetCurrentSetNameSource({});
    MonthFiles::TearDown();
  }

  // The picker, once it is up, opens the folder and is answered OK (or
  // closed); scheduled by the next PressS.
  void AnswerPicker(const QString& folder, bool ok = true) { picker = {folder, ok}; }
  // Clicks a menu button, lets the event loop open the screen and makes it active; a missing
  // screen fails the expectation and comes back as null, which each caller asserts on.
  template <class T>
  T* Open(QPushButton* button) {
    button->click();
    test::Settle();
    T* s = ui::Screen::find<T>();
    EXPECT_NE(s, nullptr);
    if (s) test::ShowActive(*s);
    return s;
  }
  void Choose(QComboBox* list, const char* label) { list->setCurrentIndex(list->findText(QString::fromUtf8(label))); }
  // The picker answer runs from a zero-time timer, which fires inside the event loop the S press
  // enters once the screen has opened its picker; the ASSERT_NE there fails the test if no picker
  // is up by then. The answer is cleared so that only this press uses it.
  void PressS(QWidget* screen) {
    test::ShowActive(*screen);
    test::Focus(*screen->findChild<QComboBox*>("cmbTuki"));
    if (picker) {
      QTimer::singleShot(0, [answer = *picker] {
        FileDialog* d = ui::Screen::find<FileDialog>();
        ASSERT_NE(d, nullptr);
        d->DirList->setPath(answer.first);
        (answer.second ? d->cmdOk : d->cmdCancle)->click();
      });
      picker.reset();
    }
    test::Press(Qt::Key_S);
  }
  // Counts set 51's lines carrying the export's mark '01' as text; exporting May marks four, and
  // "0" means nothing was marked.
  QString Marked() { return column("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND KRBUKBN = '01'").value(0); }

  shell::SaveUpdateMenu* menu = nullptr;
  // Folder and OK flag for the next picker; empty when the next press should not expect one.
  std::optional<std::pair<QString, bool>> picker;
};

}  // namespace

TEST_F(MonthScreens, ExportAMonthFromTheMenuThenNothingIsLeftToExport) {
  runDataout* s = Open<runDataout>(menu->cmdOutData);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(menu->isHidden());
  EXPECT_EQ(s->windowTitle(), QStringLiteral("测试公司 — 第 3 期 — 单月数据表备份"));
  // Twelve months starting with 2024年4月 follow the fixture's fiscal year 2024/04/01–2025/03/31,
  // and index -1 means no month is chosen yet.
  EXPECT_EQ(s->cmbTuki->count(), 12);
  EXPECT_EQ(s->cmbTuki->itemText(0), QStringLiteral("2024年4月"));
  EXPECT_EQ(s->cmbTuki->currentIndex(), -1);
  Choose(s->cmbTuki, "2024年5月");

  ui::MessageRecorder boxes;
  // The recorder answers Yes to the start question. The presenter wrapped around it notes whether
  // the working label is visible at the success notice and then forwards to the recorder, which is
  // restored after the press.
  boxes.answerNext(ui::Answer::Yes);
  bool labelShown = false;
  ui::Presenter recorder = ui::SetPresenter([&](const ui::MessageRequest& r) {
    if (r.text == QStringLiteral("数据备份成功！")) labelShown = s->lblMessage->isVisible();
    return recorder(r);
  });
  AnswerPicker(dir.path());
  PressS(s);
  ui::SetPresenter(recorder);
  ASSERT_EQ(boxes.seen().size(), 2u) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("测试公司  2024年5月的备份开始。可以吗？"));
  EXPECT_EQ(boxes.seen()[0].buttons, ui::Buttons::YesNo);
  EXPECT_EQ(boxes.seen()[0].defaultButton, ui::Answer::No);
  EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("数据备份成功！"));
  EXPECT_EQ(boxes.seen()[1].icon, ui::Icon::Information);
  // The pair is written by then: no working label behind the notice.
  EXPECT_FALSE(labelShown);
  EXPECT_FALSE(s->lblMessage->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QStringList(Snapshot(dir.path()).keys()),
            (QStringList{"Data51_2024年5月.CSV", "Data51_2024年5月.SET", "Kaisha51_2024年5月.CSV"}));
  EXPECT_EQ(Marked(), "4");

  // The same month again: nothing left, no question, no file.
  boxes.clear();
  // The May lines now carry the mark, so a second press finds nothing to export: it shows one
  // plain box, asks no question, writes no file and moves focus to the back button.
  PressS(s);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("备份的数据不存在。"));
  EXPECT_EQ(boxes.seen()[0].icon, ui::Icon::None);
  EXPECT_TRUE(s->cmdBack->hasFocus());

  // X closes the screen and brings the hidden menu back.
  test::Press(Qt::Key_X);
  test::Settle();
  EXPECT_EQ(ui::Screen::find<runDataout>(), nullptr);
  EXPECT_TRUE(menu->isVisible());
}

// Another program reading the file while the month is exported, or holding
// it exclusively (the export's first reads wait then): the screen gives the
// in-use message with 重试/取消; 取消 writes and marks nothing, 重试 once
// the file is free exports.
TEST_F(MonthScreens, AnExportWhileAnotherProgramReadsTheFileAsksToTryAgain) {
  runDataout* s = Open<runDataout>(menu->cmdOutData);
  ASSERT_NE(s, nullptr);
  Choose(s->cmbTuki, "2024年5月");
  const QString inUse = QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                       "请等那个程序用完后单击“重试”；单击“取消”不备份。")
                            .arg(conn().databasePath());
  using Holds = quilbo::testing::OtherProgram::Holds;
  // The two cancel cases run first and leave nothing marked. The exclusive retry exports and marks
  // four lines, so the reset below runs only before the last case.
  for (const auto& [holds, answer] : {std::pair{Holds::Read, ui::Answer::Cancel}, std::pair{Holds::Exclusive, ui::Answer::Cancel},
                                      std::pair{Holds::Exclusive, ui::Answer::Retry}, std::pair{Holds::Read, ui::Answer::Retry}}) {
    SCOPED_TRACE(std::string(holds == Holds::Read ? "reading, " : "exclusive, ") +
                 (answer == ui::Answer::Retry ? "retry" : "cancel"));
    if (Marked() != "0") {
      // After an export that went through: its lines unmarked, its folder
      // emptied.
      conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51'");
      ASSERT_TRUE(QDir(dir.path()).removeRecursively());
      ASSERT_TRUE(QDir().mkpath(dir.path()));
    }
    // Held in a unique_ptr so the hold can be ended after the press and before the checks that
    // read the database.
    auto other = std::make_unique<quilbo::testing::OtherProgram>(conn().databasePath(), holds);
    ASSERT_TRUE(other->held());
    std::vector<ui::MessageRequest> seen;
    bool labelAtBox = false;
    // Yes to the start question and the default answer for other boxes. For the in-use box, a
    // Retry first ends the other program's hold, so the retried read finds the file free.
    const ui::Presenter previous = ui::SetPresenter([&](const ui::MessageRequest& r) {
      seen.push_back(r);
      labelAtBox = labelAtBox || s->lblMessage->isVisible();
      if (r.buttons == ui::Buttons::YesNo) return ui::Answer::Yes;
      if (r.buttons != ui::Buttons::RetryCancel) return r.defaultButton;
      if (answer == ui::Answer::Retry) other->finish();
      return answer;
    });
    AnswerPicker(dir.path());
    PressS(s);
    ui::SetPresenter(previous);
    other.reset();
    QStringList texts;
    for (const auto& r : seen) texts << r.text;
    // A reader lets the lines be counted before the question; an exclusive
    // hold asks to try again at that first read.
    const size_t asked = holds == Holds::Read ? 1 : 0;
    // Worked counts: a reader with Cancel gives the question then the in-use box, 2 boxes;
    // exclusive with Cancel gives only the in-use box at the first read, 1; either Retry ends with
    // the success notice as the third box.
    ASSERT_EQ(seen.size(), answer == ui::Answer::Retry ? 3u : asked + 1) << texts.join(" | ").toStdString();
    EXPECT_EQ(seen[asked].text, inUse);
    EXPECT_EQ(seen[asked].buttons, ui::Buttons::RetryCancel);
    EXPECT_FALSE(labelAtBox);  // nothing is written while a box waits
    if (answer == ui::Answer::Cancel) {
      EXPECT_TRUE(Snapshot(dir.path()).isEmpty());
      EXPECT_EQ(Marked(), "0");
    } else {
      EXPECT_EQ(seen[2].text, QStringLiteral("数据备份成功！"));
      EXPECT_EQ(Marked(), "4");
    }
  }
}

// Another program writing to the file while a month is imported: the
// screen gives the in-use message with 重试/取消 instead of an error box;
// 取消 changes nothing, 重试 once the file is free imports.
TEST_F(MonthScreens, AnImportWhileAnotherProgramWritesTheFileAsksToTryAgain) {
  const QString before = State("51");
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"))));
  ChangeTheDays(false);
  const QString changed = Everything();
  runDatain* s = Open<runDatain>(menu->cmdInData);
  ASSERT_NE(s, nullptr);
  Choose(s->cmbTuki, "2024年5月");
  const QString inUse = QStringLiteral("数据库文件“%1”正在被其他程序使用，现在不能读写。\n"
                                       "请等那个程序用完后单击“重试”；单击“取消”不恢复数据。")
                            .arg(conn().databasePath());
  // Each case holds the file for writing: Cancel must leave the changed days, and Retry must load
  // the exported pair back over them.
  for (const ui::Answer answer : {ui::Answer::Cancel, ui::Answer::Retry}) {
    SCOPED_TRACE(answer == ui::Answer::Retry ? "retry" : "cancel");
    auto other = std::make_unique<quilbo::testing::OtherProgram>(conn().databasePath(),
                                                                 quilbo::testing::OtherProgram::Holds::Write);
    ASSERT_TRUE(other->held());
    std::vector<ui::MessageRequest> seen;
    bool labelAtBox = false;
    const ui::Presenter previous = ui::SetPresenter([&](const ui::MessageRequest& r) {
      seen.push_back(r);
      // The label is checked only at the in-use box, since the import may show it once loading has
      // started.
      labelAtBox = labelAtBox || (r.buttons == ui::Buttons::RetryCancel && s->lblMessage->isVisible());
      if (r.buttons != ui::Buttons::RetryCancel) return r.defaultButton;
      if (answer == ui::Answer::Retry) other->finish();
      return answer;
    });
    AnswerPicker(dir.path());
    PressS(s);
    test::Settle();
    ui::SetPresenter(previous);
    other.reset();
    QStringList texts;
    for (const auto& r : seen) texts << r.text;
    // The path prompt always comes first; Cancel stops at the in-use box (2 boxes), and Retry adds
    // the success notice (3).
    ASSERT_EQ(seen.size(), answer == ui::Answer::Retry ? 3u : 2u) << texts.join(" | ").toStdString();
    EXPECT_EQ(seen[0].text, QStringLiteral("请指定恢复数据的路径。"));
    EXPECT_EQ(seen[1].text, inUse);
    EXPECT_EQ(seen[1].buttons, ui::Buttons::RetryCancel);
    EXPECT_FALSE(labelAtBox);  // nothing is read while the box waits
    if (answer == ui::Answer::Cancel) {
      EXPECT_EQ(Everything(), changed);
    } else {
      EXPECT_EQ(seen[2].text, QStringLiteral("数据恢复成功！"));
      EXPECT_EQ(State("51"), before);
    }
  }
  EXPECT_FALSE(s->lblMessage->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MonthScreens, NoAnswerACancelledPickerOrABadMonthLabelWriteAndMarkNothing) {
  // Giving June's input month the value '../x' makes that text appear in the month list as a
  // label. The export has to refuse it before any question, since it cannot become part of a file
  // name.
  conn().exec("UPDATE T_DAY_INPUT SET OUTYM = '../x' WHERE CID = '51' AND INYM = '2024/06'");
  runDataout* s = Open<runDataout>(menu->cmdOutData);
  ASSERT_NE(s, nullptr);
  struct Case {
    const char* label;           // "" for no choice: the whole year
    std::vector<ui::Answer> answers;
    bool picker;                 // the picker is shown, then cancelled
    const char* firstBox;
  };
  // In each case the only box is the first one: the whole-year question answered No, the April
  // question answered Yes followed by a cancelled picker, or the refusal of the bad label. Each
  // must leave the folder empty and nothing marked.
  const Case cases[] = {
      {"", {ui::Answer::No}, false, "测试公司的备份开始。可以吗？"},
      {"2024年4月", {ui::Answer::Yes}, true, "测试公司  2024年4月的备份开始。可以吗？"},
      {"../x", {}, false, "月份“../x”不是有效的年月，不能用作文件名。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // An empty label means no month, index -1.
    s->cmbTuki->setCurrentIndex(QString::fromUtf8(c.label).isEmpty() ? -1 : s->cmbTuki->findText(QString::fromUtf8(c.label)));
    ui::MessageRecorder boxes;
    for (ui::Answer a : c.answers) boxes.answerNext(a);
    if (c.picker) AnswerPicker(dir.path(), false);
    PressS(s);
    test::Settle();
    ASSERT_EQ(boxes.seen().size(), 1u) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.seen()[0].text, QString::fromUtf8(c.firstBox));
    EXPECT_TRUE(Snapshot(dir.path()).isEmpty());
    EXPECT_EQ(Marked(), "0");
    EXPECT_FALSE(s->lblMessage->isVisible());
  }
}

TEST_F(MonthScreens, ImportTheExportedMonthAndRefuseIncompleteOrBadPairs) {
  const QString before = State("51");
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"))));
  ChangeTheDays(false);
  const QString changed = Everything();
  runDatain* s = Open<runDatain>(menu->cmdInData);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->windowTitle(), QStringLiteral("测试公司 — 第 3 期 — 单月数据表恢复"));
  Choose(s->cmbTuki, "2024年5月");
  const QString linePath = Folder() + QStringLiteral("Data51_2024年5月.CSV");
  const QByteArray lines = ReadBytes(linePath);

  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* lastBox;
    const char* title;
  };
  // The first case moves the books-record file aside so only the line file is found. The second
  // puts it back and cuts three bytes off the line file, so its content no longer matches its
  // record. Both are refused after the path prompt.
  const Case cases[] = {
      {"only the line file", [&] { QFile::rename(Folder() + "Kaisha51_2024年5月.CSV", Folder() + "k.bak"); },
       "没有找到符合条件的数据，中止恢复处理。", "Quilbo"},
      {"an incomplete last record",
       [&] {
         QFile::rename(Folder() + "k.bak", Folder() + "Kaisha51_2024年5月.CSV");
         WriteBytes(linePath, lines.left(lines.size() - 3));
       },
       "文件“Data51_2024年5月.CSV”：文件的内容与文件记录不符", "Quilbo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    ui::MessageRecorder boxes;
    AnswerPicker(dir.path());
    PressS(s);
    test::Settle();
    ASSERT_EQ(boxes.seen().size(), 2u) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("请指定恢复数据的路径。"));
    EXPECT_TRUE(boxes.seen()[1].text.contains(QString::fromUtf8(c.lastBox))) << boxes.seen()[1].text.toStdString();
    EXPECT_EQ(boxes.seen()[1].title, QString::fromUtf8(c.title));
    EXPECT_EQ(boxes.seen()[1].icon, ui::Icon::Exclamation);
    // A refused import leaves the changed days untouched.
    EXPECT_EQ(Everything(), changed);
  }

  // With the full line file restored, the same folder imports and the set returns to its state at
  // export time.
  WriteBytes(linePath, lines);
  ui::MessageRecorder boxes;
  AnswerPicker(dir.path());
  PressS(s);
  test::Settle();
  ASSERT_EQ(boxes.seen().size(), 2u) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("数据恢复成功！"));
  EXPECT_EQ(boxes.seen()[1].icon, ui::Icon::Information);
  EXPECT_EQ(State("51"), before);
  EXPECT_FALSE(s->lblMessage->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

TEST_F(MonthScreens, TheImportPutsAnInterruptedExportInOrderAndLoadsOnlyWhatItChecked) {
  const QString before = State("51");
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"))));
  const QMap<QString, QByteArray> pair = Snapshot(Folder());
  // A second export of the month, ended when the earlier pair's record and
  // line file were moved aside: one file under its name.
  conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51' AND KRBUKBN = '01'");
  ChangeTheDays(false);
  // The interrupted export runs in a child process that the writer hook kills at step 4 with exit
  // code 7. Code 7 tells the parent the hook ended it, not a normal return of 0 or 1, and the
  // folder is left with one file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    maintenance::SetWriterStepHook([](int step) {
      if (step == 4) _exit(7);
      return true;
    });
    _exit(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月")) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 7);
  ASSERT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 1);
  // The changed month's line file, as a whole export of it writes it.
  QTemporaryDir other;
  // A full export of the changed month into another folder gives the bytes its line file would
  // have, which differ from the first pair's line file.
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, other.path() + "/", Month("2024年5月"))));
  const QByteArray otherLines = ReadBytes(other.path() + QStringLiteral("/Data51_2024年5月.CSV"));
  ASSERT_NE(otherLines, pair.value(QStringLiteral("Data51_2024年5月.CSV")));
  ASSERT_NE(otherLines, pair.value(QStringLiteral("Data51_2024年5月.CSV")));
  const QString changed = Everything();

  runDatain* s = Open<runDatain>(menu->cmdInData);
  ASSERT_NE(s, nullptr);
  Choose(s->cmbTuki, "2024年5月");
  {
    // A line file changed after the check is not loaded.
    maintenance::SetBeforeLoadHook([&](const QString&) {
      WriteBytes(Folder() + QStringLiteral("Data51_2024年5月.CSV"), otherLines);
    });
    ui::MessageRecorder boxes;
    AnswerPicker(dir.path());
    PressS(s);
    test::Settle();
    maintenance::SetBeforeLoadHook({});
    ASSERT_EQ(boxes.seen().size(), 2u) << boxes.texts().join(" | ").toStdString();
    EXPECT_TRUE(boxes.seen()[1].text.contains(QStringLiteral("在检查之后被改动"))) << boxes.seen()[1].text.toStdString();
    EXPECT_EQ(Everything(), changed);
  }
  // The earlier pair, put back whole by the import's recovery, is read.
  WriteBytes(Folder() + QStringLiteral("Data51_2024年5月.CSV"), pair.value(QStringLiteral("Data51_2024年5月.CSV")));
  EXPECT_EQ(Snapshot(Folder()), pair);
  ui::MessageRecorder boxes;
  AnswerPicker(dir.path());
  PressS(s);
  test::Settle();
  ASSERT_EQ(boxes.seen().size(), 2u) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("数据恢复成功！"));
  // The earlier pair loads over the changed days and restores the set to its state when the pair
  // was written.
  EXPECT_EQ(State("51"), before);
}
