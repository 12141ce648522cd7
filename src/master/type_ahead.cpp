#include "master/type_ahead.h"

namespace quilbo::master {

void TypeAhead::forget() {
  typed_.clear();
  completion_.clear();
}

TypeAheadResult TypeAhead::textChanged(const QString& text) {
  TypeAheadResult out;
  change(text, out);
  return out;
}

void TypeAhead::setText(const QString& text, TypeAheadResult& out) {
  out.textSet = true;
  out.selection.reset();
  change(text, out);
}

void TypeAhead::change(const QString& text, TypeAheadResult& out) {
  out.text = text;
  if (text.isEmpty()) {
    forget();
    return;
  }
  if (selfChange_) {
    // The handler's own completion: select what the user has not typed.
    out.selection = std::make_pair(int(typed_.size()), int(completion_.size() - typed_.size()));
    selfChange_ = false;
    return;
  }
  // Deleting the proposed rest leaves exactly what was typed: nothing to do.
  if (text == typed_) return;

  out.scanned = true;
  bool equal = false;
  for (const QString& entry : entries_) {
    if (!entry.startsWith(text, Qt::CaseSensitive)) continue;
    if (!selfChange_) {
      typed_ = text;
      completion_ = entry;
      selfChange_ = true;
    }
    if (entry == text) {
      equal = true;
      break;
    }
  }

  if (equal) {
    // The text already is an entry: leave it as it is, nothing selected.
    selfChange_ = false;
    out.entry = text;
    return;
  }
  if (selfChange_) {
    setText(completion_, out);
    selfChange_ = false;
    out.entry = completion_;
    return;
  }
  // No entry starts with the text: the notice, then either an empty list
  // (one character typed) or the last proposal again with its rest selected.
  out.notice = true;
  if (text.size() == 1) {
    setText(QString(), out);
  } else {
    selfChange_ = true;
    setText(completion_, out);
  }
  selfChange_ = false;
}

}  // namespace quilbo::master
