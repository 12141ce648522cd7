#include "screen_platform/ui/screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <exception>

#include "ledger/books_record.h"
#include "platform/core/run_state.h"
#include "platform/db/result.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::ui {

namespace {
constexpr int kTwipsPerPixel = 15;

std::function<QString()>& SetNameSource() {
  static std::function<QString()> source;
  return source;
}

QHash<std::type_index, QPointer<Screen>>& Registry() {
  static QHash<std::type_index, QPointer<Screen>> registry;
  return registry;
}

bool& EndingFlag() {
  static bool ending = false;
  return ending;
}

// A control that takes typed text. Letters typed there are text, not button
// keys: typing a description or a pinyin syllable into a field must never
// print, preview or close the screen by the way.
bool IsTextEntry(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(w)) return true;
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->isEditable();
    // A grid cell being edited has its editor (one of the above) in focus;
    // a grid merely showing cells takes no text.
    if (qobject_cast<const QAbstractItemView*>(w)) return false;
    if (w->isWindow()) break;
  }
  return false;
}

bool NamesLetter(const QString& caption, QChar letter) {
  const QChar up = letter.toUpper();
  for (const QString& open : {QStringLiteral("("), QStringLiteral("（")}) {
    for (const QString& close : {QStringLiteral(")"), QStringLiteral("）")}) {
      if (caption.contains(open + up + close, Qt::CaseInsensitive)) return true;
    }
  }
  return false;
}
}  // namespace

void SetCurrentSetNameSource(std::function<QString()> source) { SetNameSource() = std::move(source); }

QString CurrentSetName() { return SetNameSource() ? SetNameSource()() : QString(); }

QString ScreenCaption(const QString& title) {
  return CurrentSetName() + QStringLiteral(" — ") + Run().PeriodLabel + QStringLiteral(" — ") + title;
}

QPoint CentredPosition(const QSize& windowSize, const QRect& screenGeometry, int allowanceTwips) {
  // The rule is stated in twips; at 15 twips a pixel it comes out in pixels
  // as (screen - window - allowance / 15) / 2, rounded.
  const double left = (double(screenGeometry.width() - windowSize.width()) * kTwipsPerPixel) / 2.0;
  const double top =
      (double(screenGeometry.height() - windowSize.height()) * kTwipsPerPixel - allowanceTwips) / 2.0;
  return QPoint(screenGeometry.left() + int(std::lround(left / kTwipsPerPixel)),
                screenGeometry.top() + int(std::lround(top / kTwipsPerPixel)));
}

Screen::Screen(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  // Every screen's caption names the set and its period: a changed books
  // record reaches each one here, once, after the logic's commit.
  connect(&ledger::BooksRecordEvents::instance(), &ledger::BooksRecordEvents::changed, this, [this] {
    // A screen that set a caption of its own since keeps it.
    if (!builtCaption_.isEmpty() && windowTitle() == builtCaption_) refreshCaption();
    booksRecordChanged();
  });
}

Screen::~Screen() { unregister(); }

void Screen::registerInstance(std::type_index type, Screen* screen) { Registry().insert(type, screen); }

Screen* Screen::findInstance(std::type_index type) {
  auto it = Registry().find(type);
  if (it == Registry().end()) return nullptr;
  if (it.value().isNull()) {
    Registry().erase(it);
    return nullptr;
  }
  return it.value().data();
}

void Screen::unregister() {
  for (auto it = Registry().begin(); it != Registry().end();) {
    if (it.value().isNull() || it.value().data() == this) it = Registry().erase(it);
    else ++it;
  }
}

void Screen::setEnding(bool ending) { EndingFlag() = ending; }
bool Screen::ending() { return EndingFlag(); }

void Screen::setTitle(const QString& title) {
  title_ = title;
  refreshCaption();
}

void Screen::refreshCaption() {
  builtCaption_ = ScreenCaption(title_);
  setWindowTitle(builtCaption_);
}

void Screen::centre() {
  QScreen* s = screen();
  if (!s) s = QGuiApplication::primaryScreen();
  if (!s) return;
  move(CentredPosition(frameGeometry().size(), s->geometry(), centreAllowanceTwips()));
}

void Screen::setScreenKeys(ScreenKeys keys) {
  if (keys_ == ScreenKeys(ScreenKey::None) && keys != ScreenKeys(ScreenKey::None)) qApp->installEventFilter(this);
  if (keys_ != ScreenKeys(ScreenKey::None) && keys == ScreenKeys(ScreenKey::None)) qApp->removeEventFilter(this);
  keys_ = keys;
}

void Screen::setOpener(QWidget* opener, OpenerMode mode) {
  opener_ = opener;
  openerMode_ = mode;
}

void Screen::runLoad() {
  loaded_ = false;
  try {
    loaded_ = loadScreen();
  } catch (const Failure& e) {
    ShowResult(Result::error(e, QStringLiteral("Form_Load")));
    loaded_ = false;
  } catch (const std::exception& e) {
    ShowStandardError(kOwnError, QString::fromLocal8Bit(e.what()), QStringLiteral("Form_Load"));
    loaded_ = false;
  }
  centre();
}

void Screen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    // The window's frame is known only once it is on screen: centre again
    // with it.
    centre();
    // A failed load closes the screen at its first activation, which comes
    // after the opener's handler has hidden or disabled the opener; the
    // close then brings the opener back.
    if (!loaded_) QTimer::singleShot(0, this, [this] {
        if (!loaded_) close();
      });
  }
}

void Screen::restoreOpener() {
  if (!opener_) return;
  if (openerMode_ == OpenerMode::Hide) {
    opener_->show();
    opener_->raise();
    opener_->activateWindow();
  } else {
    opener_->setEnabled(true);
    opener_->activateWindow();
  }
}

void Screen::closeEvent(QCloseEvent* event) {
  if (ending()) {
    unregister();
    event->accept();
    return;
  }
  if (loaded_ && !queryUnload()) {
    event->ignore();
    return;
  }
  unloadScreen();
  unregister();
  event->accept();
  restoreOpener();
}

QAbstractButton* Screen::buttonForLetter(QChar letter) const {
  const auto buttons = findChildren<QAbstractButton*>();
  for (QAbstractButton* b : buttons) {
    if (b->window() != this || !b->isVisibleTo(this)) continue;
    if (NamesLetter(b->text(), letter)) return b;
  }
  return nullptr;
}

bool Screen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (w->window() != this || !isVisible() || !isEnabled()) return false;
  return handleKey(static_cast<QKeyEvent*>(event));
}

namespace {
// The grid that holds the focused widget (the grid itself or its cell editor).
SheetGrid* GridOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* g = qobject_cast<SheetGrid*>(w)) return g;
  return nullptr;
}

// Enter and Esc act as Tab and Shift+Tab; inside a grid they move from cell
// to cell as those keys do there, instead of leaving the grid.
void SendTab(QWidget* target, bool forward) {
  QKeyEvent press(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
  QApplication::sendEvent(target, &press);
}
}  // namespace

bool Screen::handleKey(QKeyEvent* event) {
  if (screenKey(event)) return true;
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier &&
                     keys_.testFlag(ScreenKey::EnterAsTab);
  const bool esc = key == Qt::Key_Escape && mods == Qt::NoModifier && keys_.testFlag(ScreenKey::EscAsBackTab);
  if (enter || esc) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this) focus = focusWidget();
    if (focus && GridOf(focus)) {
      SendTab(focus, enter);
    } else {
      focusNextPrevChild(enter);
    }
    return true;
  }
  if (key < Qt::Key_A || key > Qt::Key_Z || mods != Qt::NoModifier) return false;
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus->window() != this) focus = focusWidget();
  if (IsTextEntry(focus)) return false;
  const QChar letter = QChar(u'A' + (key - Qt::Key_A));
  if (letter == u'X') {
    if (!keys_.testFlag(ScreenKey::XLeaves)) return false;
    if (SheetGrid* g = GridOf(focus); g && !g->commitEdit()) return true;
    if (QAbstractButton* b = buttonForLetter(letter)) {
      if (b->isEnabled()) b->click();
    } else {
      close();
    }
    return true;
  }
  if (!keys_.testFlag(ScreenKey::LetterButtons)) return false;
  QAbstractButton* b = buttonForLetter(letter);
  if (!b || !b->isEnabled()) return false;
  // The button acts on what the grid holds: finish a cell edit first.
  if (SheetGrid* g = GridOf(focus); g && !g->commitEdit()) return true;
  b->click();
  return true;
}

}  // namespace quilbo::ui
