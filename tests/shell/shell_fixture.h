#pragma once
// The main window started on a fresh database, shown, with the message boxes
// recorded; stand-in screens for the screens that other parts of the program
// supply.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QUrl>
#include <memory>

#include "fixtures/screens.h"
#include "fixtures/test_database.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "screen_platform/report/printers.h"
#include "screen_platform/ui/screen.h"
#include "screen_platform/ui/messages.h"
#include "shell/screens/MainMenu.h"
#include "screen_links/screen_links.h"
#include "shell/screens/shell_links.h"
#include "widgets/driving.h"

namespace quilbo::testing {

using test::Settle;

// Stands in for a screen of another part of the program: it records the
// choices its opener handed it, in words, and loads or fails as told.
class StandInScreen : public ui::Screen {
 public:
  StandInScreen() {
    setTitle(QStringLiteral("替身"));
    resize(240, 120);
  }
  explicit StandInScreen(shell::BooksRecordMode mode) : StandInScreen() {
    choices_ = mode == shell::BooksRecordMode::New ? QStringLiteral("new") : QStringLiteral("edit");
  }
  explicit StandInScreen(const shell::DaySheetChoices& c) : StandInScreen() {
    static const char* const returns[] = {"MainMenu", "LedgerMenu", "Opener"};
    choices_ = QStringLiteral("%1 %2").arg(c.createDayVouchers ? QStringLiteral("create") : QStringLiteral("keep"),
                                          QLatin1String(returns[static_cast<int>(c.returnTo)]));
  }
  static inline bool loadSucceeds = true;
  // "-" for no choices, "new" or "edit", or the day sheet's "create
  // LedgerMenu" (whether it makes the day vouchers, where it returns).
  static inline QString choicesAtLoad;
  static inline int loads = 0;

 protected:
  bool loadScreen() override {
    ++loads;
    choicesAtLoad = choices_;
    return loadSucceeds;
  }

 private:
  QString choices_ = QStringLiteral("-");
};

inline const QStringList& LinkedScreenNames() {
  using namespace shell::screens;
  static const QStringList names = {InpSokkoSiwake,    InpKaisyaJoho,     Password,       InpKisyuZandaka,
                                    prtKanjoKamokuSet, InpIkkatuSiwake,   InpTekiyouTouroku, prtSiwakeNikki,
                                    prtSoukanjoMotocho, prtSoukanjoHojoMotocho, prtTaisyakuTaisyo,
                                    prtSonekiKeisan,   prtZichan,         prtLirun,       runBackUp,
                                    runNenjiUpdate,    runDataout,        runDatain,      runConverter};
  return names;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quilbo::Run() = RunState{};
    StandInScreen::loadSucceeds = true;
    StandInScreen::choicesAtLoad.clear();
    StandInScreen::loads = 0;
    shell::LinkShellScreens();
  }

  void TearDown() override {
    // Every screen left open goes without bringing anybody back.
    CloseScreens(menu.get());
    for (const QString& name : LinkedScreenNames()) shell::LinkScreen(name, {});
    for (const QString& name : {shell::screens::MainMenu, shell::screens::InOutMenu, shell::screens::Manyual})
      shell::LinkScreen(name, {});
    report::SetPrinterListForTests(std::nullopt);
    menu.reset();
    Settle();
  }

  shell::MainMenu& Start() {
    shell::MainMenu::Options o;
    o.appFolder = t.folder();
    o.confirm = [](db::DataSourceInfo&) { return true; };
    o.endProgram = [] {};
    o.openUrl = [this](const QUrl& url) {
      opened << url;
      return browserStarts;
    };
    menu = std::make_unique<shell::MainMenu>(o);
    menu->Form_Load();
    menu->show();
    Settle();
    return *menu;
  }

  // Links every screen name to the stand-in.
  static void LinkStandIns() {
    for (const QString& name : LinkedScreenNames()) shell::LinkScreen<StandInScreen>(name);
  }

  // Changes the database beside the program's connection.
  void Prepare(const QString& sql, const QVariantList& params = {}) {
    db::Connection side;
    side.openDriverString(QStringLiteral("Driver=SQLite3;Database=%1;").arg(t.databasePath()));
    side.exec(sql, params);
  }
  QVariant Scalar(const QString& sql, const QVariantList& params = {}) { return t.connection().scalar(sql, params); }
  qint64 Count(const QString& sql, const QVariantList& params = {}) { return Scalar(sql, params).toLongLong(); }
  QString Boxes() const { return boxes.texts().join(QStringLiteral(" | ")); }

  TestDatabase t{false};
  ui::MessageRecorder boxes;
  std::unique_ptr<shell::MainMenu> menu;
  QList<QUrl> opened;
  bool browserStarts = true;
};

}  // namespace quilbo::testing
