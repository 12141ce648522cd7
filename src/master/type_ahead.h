#pragma once
// Type-ahead for the editable lists of the pattern screen: typing into a
// list proposes the first entry that starts with the typed text, shows it
// with the part not yet typed selected, and tells the user when no entry
// starts with what was typed.
//
// TypeAhead holds the memory of one list (the typed text, the proposed
// entry and the flag that tells a text change made by the handler itself
// from one made by the user) and decides, for every change of the list's
// text, what the list shows next. It touches no widget: the screen applies
// the result to its combo box, and tests feed it keystrokes directly.
#include <QString>
#include <QStringList>
#include <optional>

namespace quilbo::master {

struct TypeAheadResult {
  // The text the list holds afterwards (set by the handler, or as it was).
  QString text;
  // True when the handler put a new text into the list.
  bool textSet = false;
  // The part of the text the handler selected, when it selected one
  // (start, length); std::nullopt leaves the cursor where the edit put it.
  std::optional<std::pair<int, int>> selection;
  // No entry starts with the typed text: the list shows its notice.
  bool notice = false;
  // The entries were scanned (the account lists then show the pattern of
  // the chosen pair).
  bool scanned = false;
  // The entry the text became (the text equals an entry, or was completed
  // to one); the description list copies it into the description box.
  std::optional<QString> entry;
};

class TypeAhead {
 public:
  explicit TypeAhead(QStringList entries = {}) : entries_(std::move(entries)) {}

  void setEntries(QStringList entries) { entries_ = std::move(entries); }
  const QStringList& entries() const { return entries_; }

  // Runs the handler for a changed text. A text the handler sets runs it
  // again, as the list's own change event would; the result is what the
  // list shows once both runs are over.
  TypeAheadResult textChanged(const QString& text);

  // Forgets the typed text and the proposal (the list's text was emptied).
  void forget();

  const QString& typed() const { return typed_; }
  const QString& completion() const { return completion_; }

 private:
  void change(const QString& text, TypeAheadResult& out);
  void setText(const QString& text, TypeAheadResult& out);

  QStringList entries_;
  QString typed_;
  QString completion_;
  bool selfChange_ = false;
};

}  // namespace quilbo::master
