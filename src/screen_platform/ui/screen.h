#pragma once
// The base of every screen of the program: a top-level window that lives
// from its load to its unload.
//
// - Caption: the set name, " — ", the period label, " — " and the screen's
//   own title (setTitle / refreshCaption); built again whenever the books
//   record changes, unless the screen has set a caption of its own since
//   (booksRecordChanged follows).
// - Centring on load: left = (screen width - width) / 2,
//   top = (screen height - height - 405 twips) / 2, at 15 twips a pixel.
// - Keys, seen before the controls: Enter acts as Tab, Esc as Shift+Tab, a
//   plain letter presses the enabled button whose caption names it in
//   brackets ("登 录(S)"), X leaves the screen. Each screen chooses which of
//   these it handles.
// - One instance per screen class: open<T>() loads the screen when it is not
//   loaded, else shows the hidden instance again.
// - The loaded flag: a screen whose load failed closes itself when it is
//   first shown, after the opener's handler has finished.
// - The opener is hidden (or disabled) while the screen is open and shown
//   (or enabled) again when the screen unloads, however it is closed.
//
// Usage:
//   class prtFoo : public ui::Screen {
//     Q_OBJECT
//    public:
//     prtFoo() { setTitle(QStringLiteral("总账")); setScreenKeys(ui::ScreenKey::All); ... }
//    protected:
//     bool loadScreen() override { ...; return true; }      // Form_Load
//     void unloadScreen() override { ... }                  // Form_Unload
//   };
//   ui::Screen::open<prtFoo>(this);                          // from a button
#include <QFlags>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <typeindex>
#include <utility>

class QAbstractButton;
class QKeyEvent;

namespace quilbo::ui {

// What an opened screen does to its opener while it is open.
enum class OpenerMode { Hide, Disable };

enum class ScreenKey {
  None = 0,
  EnterAsTab = 1,        // Enter moves to the next control
  EscAsBackTab = 2,      // Esc moves to the previous control
  LetterButtons = 4,     // a plain letter presses the button naming it "(L)"
  XLeaves = 8,           // a plain X presses the "(X)" button, or closes the screen
  All = 15,
};
Q_DECLARE_FLAGS(ScreenKeys, ScreenKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(ScreenKeys)

// The name of the current set as the main window's set list shows it. The
// main window installs the source; captions and automatic backups read it.
void SetCurrentSetNameSource(std::function<QString()> source);
QString CurrentSetName();

// "set name — period label — title".
QString ScreenCaption(const QString& title);

// The top-left corner, in pixels, that the centring rule gives a window of
// that size on that screen; allowanceTwips is 405 for most screens (440 for
// the password screen).
QPoint CentredPosition(const QSize& windowSize, const QRect& screenGeometry, int allowanceTwips = 405);

class Screen : public QWidget {
  Q_OBJECT
 public:
  explicit Screen(QWidget* parent = nullptr);
  ~Screen() override;

  // Shows the one instance of T modeless (loading it first when it is not
  // loaded) and then hides or disables the opener.
  template <class T, class... Args>
  static T* open(QWidget* opener, OpenerMode mode = OpenerMode::Hide, Args&&... args);
  // Loads T without showing it (a screen whose operations others call while
  // it is hidden); returns the loaded instance when there is one.
  template <class T, class... Args>
  static T* load(Args&&... args);
  // The loaded instance of T, or nullptr.
  template <class T>
  static T* find();

  // Registers an instance built by other means (the main window).
  template <class T>
  static void adopt(T* screen) {
    registerInstance(std::type_index(typeid(T)), screen);
  }

  bool isLoaded() const { return loaded_; }

  // The designed title and the caption built from it.
  const QString& title() const { return title_; }
  void setTitle(const QString& title);
  // Builds the caption again (after the set name or the period label changed).
  void refreshCaption();

  void centre();
  void setScreenKeys(ScreenKeys keys);
  ScreenKeys screenKeys() const { return keys_; }

  QWidget* opener() const { return opener_; }
  OpenerMode openerMode() const { return openerMode_; }
  void setOpener(QWidget* opener, OpenerMode mode);

  // The button whose caption names the letter in brackets ("(S)"), or nullptr.
  QAbstractButton* buttonForLetter(QChar letter) const;

  // While the program ends, windows close without running their unload and
  // without bringing anybody back.
  static void setEnding(bool ending);
  static bool ending();

 protected:
  // Form_Load: runs once when the screen loads; the result becomes the
  // loaded flag. An exception counts as a failed load and is reported with
  // the standard error box naming "(Form_Load)".
  virtual bool loadScreen() { return true; }
  // QueryUnload: false keeps the screen open. Not asked when the load failed.
  virtual bool queryUnload() { return true; }
  // Form_Unload: runs once when the screen closes.
  virtual void unloadScreen() {}
  // Brings the opener back; screens with several openers override it and
  // choose by what their opener chose.
  virtual void restoreOpener();
  // A screen's own keys, seen before the common ones; true when handled.
  virtual bool screenKey(QKeyEvent* event) {
    Q_UNUSED(event);
    return false;
  }
  // After the books record changed (ledger::BooksChange), once
  // the caption has been built again: a screen that shows more of the
  // record than its caption brings it in line here.
  virtual void booksRecordChanged() {}
  // The centring allowance in twips (405; the password screen uses 440).
  virtual int centreAllowanceTwips() const { return 405; }

  void setLoaded(bool loaded) { loaded_ = loaded; }

  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static void registerInstance(std::type_index type, Screen* screen);
  static Screen* findInstance(std::type_index type);
  void unregister();
  void runLoad();
  bool handleKey(QKeyEvent* event);

  bool loaded_ = false;
  bool shownOnce_ = false;
  QString title_;
  QString builtCaption_;  // the caption refreshCaption() built last
  ScreenKeys keys_ = ScreenKey::None;
  QPointer<QWidget> opener_;
  OpenerMode openerMode_ = OpenerMode::Hide;
};

template <class T>
T* Screen::find() {
  return static_cast<T*>(findInstance(std::type_index(typeid(T))));
}

template <class T, class... Args>
T* Screen::load(Args&&... args) {
  if (T* existing = find<T>()) return existing;
  T* s = new T(std::forward<Args>(args)...);
  registerInstance(std::type_index(typeid(T)), s);
  s->runLoad();
  return s;
}

template <class T, class... Args>
T* Screen::open(QWidget* opener, OpenerMode mode, Args&&... args) {
  T* s = load<T>(std::forward<Args>(args)...);
  s->setOpener(opener, mode);
  s->show();
  s->raise();
  s->activateWindow();
  if (opener && opener != s) {
    if (mode == OpenerMode::Hide) opener->hide();
    else opener->setEnabled(false);
  }
  return s;
}

}  // namespace quilbo::ui
