/*
 * Supplies the shared frame of the report screens: a top_ layout for the subclass's own widgets,
 * followed by a row of preview, print, back and help buttons. The unmodified keys R, P and X click
 * those buttons. loadScreen fixes the window size only after subclasses have added their widgets.
 */
#include "books/screens/ReportScreen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "screen_platform/ui/screen_parts.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::books {

ReportScreen::ReportScreen(Buttons buttons) : design_(std::move(buttons)) {
  setObjectName(design_.name);
  setTitle(design_.title);
  // Enter and Esc move between the controls; R, P and X press their buttons.
  setScreenKeys(ui::ScreenKey::All);

  cmdHyouji = ui::MakeButton("cmdHyouji", QStringLiteral("打印预览(R)"), design_.previewTip, QSize(0, 0));
  cmdInsatu = ui::MakeButton("cmdInsatu", QStringLiteral("打印(P)"), design_.printTip, QSize(0, 0));
  cmdBack = ui::MakeButton("cmdBack", QStringLiteral("返回上一页(X)"), QStringLiteral("返回上一个界面。"), QSize(0, 0));
  cmdQuestion = new QToolButton(this);
  cmdQuestion->setObjectName(QStringLiteral("cmdQuestion"));
  cmdQuestion->setToolTip(QStringLiteral("帮助"));
  cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));

  buttons_ = new QHBoxLayout;
  buttons_->addWidget(cmdHyouji);
  buttons_->addWidget(cmdInsatu);
  buttons_->addWidget(cmdBack);
  buttons_->addWidget(cmdQuestion);
  auto* outer = new QVBoxLayout(this);
  // top_ is added before buttons_, so whatever subclasses put into top_ sits above the button row.
  top_ = new QVBoxLayout;
  outer->addLayout(top_);
  outer->addLayout(buttons_);

  connect(cmdHyouji, &QPushButton::clicked, this, [this] { cmdHyouji_Click(); });
  connect(cmdInsatu, &QPushButton::clicked, this, [this] { cmdInsatu_Click(); });
  connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
  connect(cmdQuestion, &QToolButton::clicked, this, [this] { cmdQuestion_Click(); });
}

bool ReportScreen::loadScreen() {
  // The size is fixed here rather than in the constructor so that the sizeHint counts widgets and
  // text the subclasses add later, with 460 by 180 as the minimum.
  setFixedSize(sizeHint().expandedTo(QSize(460, 180)));
  return true;
}

bool ReportScreen::screenKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  // Every unmodified letter from A to Z is consumed, even one that presses nothing (Q, say), while
  // letters with Shift or Ctrl pass on.
  if (key >= Qt::Key_A && key <= Qt::Key_Z && mods == Qt::NoModifier) {
    // click() goes through the clicked signal, so a key does exactly what the button does and
    // nothing when the button is disabled.
    if (key == Qt::Key_R) cmdHyouji->click();
    else if (key == Qt::Key_P) cmdInsatu->click();
    else if (key == Qt::Key_X) cmdBack->click();
    return true;
  }
  return false;
}

void ReportScreen::cmdQuestion_Click() { ui::ShowMessage(design_.help, ui::Icon::Information); }

}  // namespace quilbo::books
