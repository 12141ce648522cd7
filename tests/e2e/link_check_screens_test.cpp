// The program's links, checked as the program checks them right after
// linking: every one is made by LinkAllScreens, and each one left out is
// named. A button whose screen nobody linked says so in a box instead of
// doing nothing.
#include <functional>
#include <vector>

#include "e2e_fixture.h"
#include "entry/screens/InpSoukanjoMotchoH.h"
#include "link_check.h"
#include "shell/screens/InpKaisyaJoho.h"
#include "screen_platform/ui/guarded_application.h"

using namespace quilbo;
using quilbo::testing::EndToEnd;
using quilbo::testing::Settle;

namespace {

struct Unlinked {
  QString missing;              // as MissingLinks names it
  std::function<void()> unlink;
};

std::vector<Unlinked> EveryLink() {
  std::vector<Unlinked> all;
  for (const QString* name : shell::screens::kAll)
    all.push_back({QStringLiteral("shell::LinkScreen(%1)").arg(*name), [name] { shell::LinkScreen(*name, {}); }});
  all.push_back({QStringLiteral("books::SetCorrectionListOpener"), [] { books::SetCorrectionListOpener({}); }});
  return all;
}

QString NotLinkedBox(const QString& screen) {
  return ui::EscapedExceptionText(QStringLiteral("画面“%1”没有连接。").arg(screen));
}

}  // namespace

// Each link removed in turn is named, and only it.
TEST_F(EndToEnd, EachLinkLeftOutIsNamedByTheStartCheck) {
  const std::vector<Unlinked> all = EveryLink();
  EXPECT_EQ(all.size(), 23u);
  for (const Unlinked& link : all) {
    SCOPED_TRACE(link.missing.toStdString());
    link.unlink();
    EXPECT_EQ(MissingLinks().join(QStringLiteral(", ")).toStdString(), link.missing.toStdString());
    LinkAllScreens();
    EXPECT_EQ(MissingLinks().join(QStringLiteral(", ")).toStdString(), "");
  }
}

// The main window's buttons to a screen nobody linked: a box names the
// screen, nothing opens and the main window stays.
TEST_F(EndToEnd, AButtonToAnUnlinkedScreenSaysSo) {
  struct Case {
    const char* button;
    QString screen;
  };
  const Case cases[] = {{"cmdSokkoInp", shell::screens::InpSokkoSiwake},
                        {"cmdNewKaisyaJoho", shell::screens::InpKaisyaJoho}};
  StartOnRetailSet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    shell::LinkScreen(c.screen, {});
    boxes.clear();
    Click(menu->findChild<QPushButton*>(QString::fromLatin1(c.button)));
    EXPECT_EQ(Boxes(), NotLinkedBox(c.screen)) << Boxes().toStdString();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(ui::Screen::find<entry::InpSokkoSiwake>(), nullptr);
    EXPECT_EQ(ui::Screen::find<shell::InpKaisyaJoho>(), nullptr);
    LinkAllScreens();
  }
}

// The general ledger's account view without its correction list: a box
// names the list before anything is built, and the ledger screen stays.
TEST_F(EndToEnd, TheAccountViewWithoutItsCorrectionListSaysSo) {
  StartOnRetailSet();
  ASSERT_NO_FATAL_FAILURE(TypeInTheDay());
  books::prtSoukanjoMotocho* ledger = OpenGeneralLedger();
  ASSERT_NE(ledger, nullptr);
  ChooseByKeys(ledger->cmbTaisyoNenTuki1, QStringLiteral("2024年2月"));
  ChooseByKeys(ledger->cmbTaisyoNenTuki2, QStringLiteral("2024年2月"));
  ChooseByKeys(ledger->cmbTaisyoKamoku1, QStringLiteral("101 现金"));
  books::SetCorrectionListOpener({});
  boxes.clear();
  test::Press(Qt::Key_D);
  Settle();
  EXPECT_EQ(Boxes(), NotLinkedBox(QStringLiteral("InpSoukanjoMotchoH"))) << Boxes().toStdString();
  EXPECT_EQ(ui::Screen::find<entry::InpSoukanjoMotchoH>(), nullptr);
  EXPECT_TRUE(ledger->isVisible());
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM T_SKANMT_OUT")), 0);
}
