/*
 * Sets or changes the program password on one screen whose layout follows the mode found at load.
 * An empty stored password gives set mode, which hides the current-password row; otherwise the
 * screen is in change mode. All the checking happens at unload: the three boxes are upper-cased,
 * handed to ClosePasswordScreen and then emptied. A wrong current password or a mismatched
 * confirmation then gets its own message. cmdOk only closes the window, so the check runs through
 * the unload path.
 */
#include "shell/screens/Password.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::shell {

namespace {
// At most eight characters, typed unseen.
ui::ByteLimitedEdit* SecretBox(const char* name) {
  auto* e = new ui::ByteLimitedEdit(8);
  e->setObjectName(QString::fromLatin1(name));
  e->setEchoMode(QLineEdit::Password);
  // The box takes no input-method composition, so only keys typed directly reach it.
  e->setAttribute(Qt::WA_InputMethodEnabled, false);
  return e;
}

QLabel* Caption(const char* name, QWidget* buddy) {
  auto* l = new QLabel;
  l->setObjectName(QString::fromLatin1(name));
  // The buddy ties the caption to its box, so a mnemonic in the caption moves focus to the box.
  l->setBuddy(buddy);
  return l;
}
}  // namespace

Password::Password() {
  setObjectName(QStringLiteral("Password"));
  lblTital = new QLabel;
  lblTital->setObjectName(QStringLiteral("lblTital"));
  QFont f = lblTital->font();
  f.setPointSizeF(14);
  f.setBold(true);
  lblTital->setFont(f);

  txtPassword0 = SecretBox("txtPassword0");
  txtPassword1 = SecretBox("txtPassword1");
  txtPassword2 = SecretBox("txtPassword2");
  lblPassword0 = Caption("lblPassword0", txtPassword0);
  lblPassword0->setText(QStringLiteral("现在的密码"));
  lblPassword1 = Caption("lblPassword1", txtPassword1);
  lblPassword2 = Caption("lblPassword2", txtPassword2);
  cmdOk = new QPushButton(QStringLiteral("OK"));
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  connect(cmdOk, &QPushButton::clicked, this, &QWidget::close);

  auto* grid = new QGridLayout(this);
  grid->addWidget(lblTital, 0, 0, 1, 2, Qt::AlignHCenter);
  grid->addWidget(lblPassword0, 1, 0);
  grid->addWidget(txtPassword0, 1, 1);
  grid->addWidget(lblPassword1, 2, 0);
  grid->addWidget(txtPassword1, 2, 1);
  grid->addWidget(lblPassword2, 3, 0);
  grid->addWidget(txtPassword2, 3, 1);
  grid->addWidget(cmdOk, 4, 0, 1, 2, Qt::AlignHCenter);
  resize(360, 200);
}

bool Password::loadScreen() {
  StoredPassword stored;
  // A failed read is shown to the user and refuses the load.
  if (!ui::ShowResult(ReadStoredPassword(stored, QStringLiteral("Form_Load")))) return false;
  mode_ = stored.isEmpty() ? PasswordMode::Set : PasswordMode::Change;
  const QString title = PasswordTitle(mode_);
  // The caption is the mode's title alone.
  setWindowTitle(title);
  lblTital->setText(title);
  const bool change = mode_ == PasswordMode::Change;
  // In set mode the current-password row is hidden and the rows below move up.
  lblPassword0->setVisible(change);
  txtPassword0->setVisible(change);
  lblPassword1->setText(NewPasswordCaption(mode_));
  lblPassword2->setText(ConfirmationCaption(mode_));
  txtPassword2->setVisible(true);
  // The focus the window takes when it is activated.
  (change ? txtPassword0 : txtPassword1)->setFocus();
  return true;
}

void Password::unloadScreen() {
  if (!isLoaded()) return;
  // The check sees only upper-case text, so "abc1" and "ABC1" are passed alike.
  for (ui::ByteLimitedEdit* e : {txtPassword0, txtPassword1, txtPassword2}) e->setText(e->text().toUpper());
  // It stays Failed unless the check sets it, so a failing call shows only ShowResult's report and
  // neither message below.
  PasswordOutcome outcome = PasswordOutcome::Failed;
  ui::ShowResult(ClosePasswordScreen(txtPassword0->text(), txtPassword1->text(), txtPassword2->text(), outcome));
  // The typed texts go with the screen.
  for (ui::ByteLimitedEdit* e : {txtPassword0, txtPassword1, txtPassword2}) e->clear();
  if (outcome == PasswordOutcome::WrongCurrent) ui::ShowMessage(WrongPasswordMessage());
  else if (outcome == PasswordOutcome::Mismatch) ui::ShowMessage(MismatchMessage(mode_));
}

}  // namespace quilbo::shell
