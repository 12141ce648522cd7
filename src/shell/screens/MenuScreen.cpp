/*
 * Builds the common sub-menu frame. The constructor stacks the banner, the heading, a button grid,
 * the read-me label and a right-aligned back button in one vertical layout. Subclasses then fill
 * the grid through addMenuButton and wire each button to openLinked. At load the caption is
 * refreshed and the read-me text is taken from the subclass's readMeText.
 */
#include "shell/screens/MenuScreen.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/screens/MainMenu.h"
#include "screen_links/screen_links.h"

namespace quilbo::shell {

namespace {
// Family name used for the heading and for every menu button.
const QString kSongti = QStringLiteral("宋体");
}

MenuScreen::MenuScreen(const QString& objectName, const QString& title) {
  setObjectName(objectName);

  auto* banner = new QLabel(QStringLiteral("Quilbo"));
  banner->setObjectName(QStringLiteral("lblTitle"));
  QFont bannerFont = banner->font();
  bannerFont.setPointSizeF(20);
  bannerFont.setBold(true);
  banner->setFont(bannerFont);

  auto* heading = new QLabel(title);
  heading->setObjectName(QStringLiteral("lblMenuTitle"));
  QFont headingFont(kSongti);
  headingFont.setPointSizeF(15.75);
  headingFont.setBold(true);
  heading->setFont(headingFont);

  lblReadMe = new QLabel;
  lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
  lblReadMe->setWordWrap(true);
  lblReadMe->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  cmdBack = new QPushButton(QStringLiteral("返回主界面(X)"));
  cmdBack->setObjectName(QStringLiteral("cmdBack"));
  cmdBack->setToolTip(QStringLiteral("返回软件主界面。"));
  cmdBack->setMinimumSize(140, 36);
  connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);

  buttons_ = new QGridLayout;
  buttons_->setHorizontalSpacing(18);
  buttons_->setVerticalSpacing(12);

  auto* back = new QHBoxLayout;
  back->addStretch();
  back->addWidget(cmdBack);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(banner);
  layout->addWidget(heading);
  layout->addLayout(buttons_);
  // With stretch factor 1, the read-me label alone takes the extra height when the window grows.
  layout->addWidget(lblReadMe, 1);
  layout->addLayout(back);
  resize(640, 440);

  setTitle(title);
  setScreenKeys(ui::ScreenKey::XLeaves);
}

QPushButton* MenuScreen::addMenuButton(const char* name, const QString& caption, const QString& tooltip, int row,
                                       int column, int columnSpan) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(tooltip);
  QFont f(kSongti);
  f.setPointSizeF(11.25);
  b->setFont(f);
  b->setMinimumSize(180, 40);
  // Each button is one row high; columnSpan lets it cover several grid columns.
  buttons_->addWidget(b, row, column, 1, columnSpan);
  // The back button stays last in the tab order.
  setTabOrder(b, cmdBack);
  return b;
}

QWidget* MenuScreen::openLinked(const QString& name, ui::OpenerMode mode, const ScreenChoices& choices) {
  // This menu is passed as the opener, so the mode decides whether it is hidden or disabled while
  // the linked screen is up.
  return OpenScreen(name, this, mode, choices);
}

bool MenuScreen::loadScreen() {
  refreshCaption();
  // The read-me text is fetched again on every load, and the load itself never fails.
  lblReadMe->setText(readMeText());
  return true;
}

void MenuScreen::restoreOpener() { ShowMainMenu(); }

}  // namespace quilbo::shell
