#pragma once
// The main window: the first and the home window of the program. Its load
// is the start-up of the run (splash, connection, the list of sets, the
// current set) and its unload the end of the run (current year back, the
// backup question, closing the connection).
//
// Choosing another entry of the set list makes that set current
// (cmbRuzuziData_Click, through SwitchBooksSet); the list and the name label
// follow every announced change of the books record. The buttons lead to the day sheet, the
// three menus and the books record screen; the day sheet and the books
// record screen are reached through screen_links.h.
//
// The window's controls are its own. The set list follows every announced
// change of the books (booksRecordChanged reads the stored sets again): no
// other screen patches it. appendSet, renameCurrentSet and
// removeCurrentSetAndSelectFirst are the list's upkeep by hand, without a
// change of the books; none of them switches sets by accident. The
// current set's name as the list shows it comes from currentSetName.
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/db/datasource.h"
#include "platform/db/result.h"
#include "screen_platform/ui/screen.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quilbo::shell {

class frmOpenscr;

// What the backup at exit is handed.
struct ExitBackup {
  QString appFolder;
  QString setName;                 // the set list's text
  QWidget* window = nullptr;       // repainted while the backup runs
  QLabel* messageLabel = nullptr;  // shown while it runs (its text already set)
};

class MainMenu : public ui::Screen {
  Q_OBJECT
 public:
  struct Options {
    // The program folder; empty means the folder of the executable.
    QString appFolder;
    // The set-up dialog of the second registration (returns false when
    // cancelled).
    db::DataSourceConfirm confirm;
    // reset_now_year_data (start month, end month, end date): puts the
    // current year back when the previous year is switched in at exit.
    // Empty: data maintenance's own.
    std::function<void(const QString&, const QString&, const QString&)> resetNowYearData;
    // The year check at start: true when the set's previous year is still
    // switched in (a run that ended without switching back); throws
    // Failure. Empty: the books record's own (ledger::PreviousYearSwitchedIn).
    std::function<bool(const QString& cid)> previousYearSwitchedIn;
    // The backup at exit, after the user has agreed: all rows of the set
    // into AppFolder/Data/<set name>/, with its notice at the end; the
    // window's lblMessage is shown while it runs. Empty: data
    // maintenance's own (DataBackUpOnScreen).
    std::function<void(const ExitBackup&)> backUpAtExit;
    // Ends the program; empty means: close every other window and leave the
    // event loop.
    std::function<void()> endProgram;
    // Opens an address in the desktop's browser; empty means
    // QDesktopServices::openUrl.
    std::function<bool(const QUrl&)> openUrl;
  };

  MainMenu();
  explicit MainMenu(Options options);
  ~MainMenu() override;

  // Form_Load: the start-up of the run.
  void Form_Load();
  // set_start: the list of sets and the current set, in one transaction.
  void set_start();

  // True while set_start fills the set list.
  bool loading() const { return loading_; }
  // Enables or disables the buttons that need a current set (cmdSyokiSet,
  // cmdInOutsyori, cmdSokkoInp, cmdSave).
  void setSetButtonsEnabled(bool enabled);

  frmOpenscr* splash() const { return frmOpenscr_; }

  // The user chose an entry of the set list (also run when a program
  // selects an entry outside set_start).
  void cmbRuzuziData_Click();
  void cmdSokkoInp_Click();
  void cmdInOutsyori_Click();
  void cmdSave_Click();
  void cmdSyokiSet_Click();
  void cmdNewKaisyaJoho_Click();
  // The link label's click.
  void openHomePage();

  // A newly registered set at the end of the list; it does not become
  // current (an empty list keeps nothing selected).
  void appendSet(const QString& name, const QString& cid);
  // The current set's entry and the name label show a new name.
  void renameCurrentSet(const QString& name);
  // Removes the current set's entry and selects the first entry, which
  // makes that set current.
  void removeCurrentSetAndSelectFirst();
  // The current set's name as the set list shows it (captions, automatic
  // backups).
  QString currentSetName() const;

  // The window's controls, for the tests that drive it.
  struct Controls {
    QComboBox* cmbRuzuziData;
    QLabel* lblKaisyaName;
    QLabel* lblReadMe;
    QLabel* lblMessage;
    QLabel* lblHomePageLink;
    QPushButton* cmdSokkoInp;
    QPushButton* cmdInOutsyori;
    QPushButton* cmdSave;
    QPushButton* cmdSyokiSet;
    QPushButton* cmdNewKaisyaJoho;
    QPushButton* cmdEnd;
  };
  Controls controlsForTests() const;

 protected:
  // Form_Unload: never cancels; ends the program.
  void unloadScreen() override;
  // The main window has no opener to bring back.
  void restoreOpener() override {}
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The set list and the name label follow the stored sets and the current
  // set; the window keeps its own caption.
  void booksRecordChanged() override;

 private:
  QComboBox* cmbRuzuziData;
  QLabel* lblKaisyaName;
  QLabel* lblReadMe;
  QLabel* lblMessage;
  QLabel* lblHomePageLink;
  QPushButton* cmdSokkoInp;
  QPushButton* cmdInOutsyori;
  QPushButton* cmdSave;
  QPushButton* cmdSyokiSet;
  QPushButton* cmdNewKaisyaJoho;
  QPushButton* cmdEnd;

  void buildControls();
  void connectHandlers();
  // Ends the start-up without a connection: the boxes of why, or the
  // standard refusal when why holds none.
  void refuseStartup(const Result& why = {});
  // The database file is held by another program: true when the user
  // chooses to try again; otherwise the run is ended (false).
  bool askRetryWhileInUse();
  void clearSetList();
  void endProgram();
  // Reads KISYU of WK_COMPANY; a placeholder period ("2000/01/01") refuses
  // with the message and the button's own second line, and gives false (a
  // failed read too, its box naming procedure).
  bool periodIsSet(const QString& secondLine, const QString& procedure);
  // The list's entry of a set id, or -1.
  int indexOfSet(const QString& cid) const;
  // Selects an entry without running the choice handler.
  void selectQuietly(int index);

  Options options_;
  frmOpenscr* frmOpenscr_ = nullptr;
  bool loading_ = false;
  // True while the program changes the list's selection itself.
  bool quietList_ = false;
  QUrl homePage_;
};

// Makes the main window visible again (a menu's unload, a screen that the
// main window opened).
void ShowMainMenu();

// The home-page address of the installation setting as a link: only a
// well-formed http or https address with a host; anything else gives an
// empty QUrl and the label shows nothing.
QUrl HomePageUrl(const QString& address);

}  // namespace quilbo::shell
