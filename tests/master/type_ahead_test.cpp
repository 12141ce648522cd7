// The type-ahead of the pattern screen's lists, fed keystroke by keystroke
// through a one-line edit that behaves as the list's text box does: a typed
// character replaces the selection, Delete and Backspace remove the
// selection or one character, and every change of the text runs the handler.
#include <gtest/gtest.h>

#include "master/type_ahead.h"

using quilbo::master::TypeAhead;
using quilbo::master::TypeAheadResult;

namespace {

constexpr QChar kDelete = u'\x7f';
constexpr QChar kBackspace = u'\b';

struct Line {
  explicit Line(QStringList entries) : ahead(std::move(entries)) {}

  void key(QChar k) {
    QString next = text;
    int at = cursor;
    if (selLength > 0) {
      next.remove(selStart, selLength);
      at = selStart;
    } else if (k == kDelete) {
      next.remove(at, 1);
    } else if (k == kBackspace && at > 0) {
      next.remove(--at, 1);
    }
    if (k != kDelete && k != kBackspace) next.insert(at++, k);
    selLength = 0;
    cursor = at;
    if (next == text) return;  // no change, no change event
    text = next;
    apply(ahead.textChanged(text));
  }

  void apply(const TypeAheadResult& r) {
    if (r.notice) ++notices;
    if (r.textSet) {
      text = r.text;
      cursor = int(text.size());
      selLength = 0;
    }
    if (r.selection) {
      selStart = r.selection->first;
      selLength = r.selection->second;
      cursor = selStart + selLength;
    }
    last = r;
  }

  QString selected() const { return text.mid(selStart, selLength); }

  TypeAhead ahead;
  QString text;
  int cursor = 0, selStart = 0, selLength = 0;
  int notices = 0;
  TypeAheadResult last;
};

const QStringList kAccounts = {"101 现金", "102 银行存款", "201 借款", "2011 长期借款"};

struct Case {
  const char* name;
  const char* keys;      // \x7f Delete, \b Backspace
  const char* text;      // the list's text afterwards
  const char* selected;  // the selected part
  int notices;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TypeAheadKeys : public ::testing::TestWithParam<Case> {};

TEST_P(TypeAheadKeys, TextSelectionAndNotice) {
  const Case& c = GetParam();
  Line line(kAccounts);
  for (QChar k : QString::fromUtf8(c.keys)) line.key(k);
  EXPECT_EQ(line.text, QString::fromUtf8(c.text));
  EXPECT_EQ(line.selected(), QString::fromUtf8(c.selected));
  EXPECT_EQ(line.notices, c.notices);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TypeAheadKeys,
    ::testing::Values(
        // The first entry starting with the typed text, its rest selected.
        Case{"ProposesFirstEntry", "1", "101 现金", "01 现金", 0},
        // Typing over the selection moves the proposal on.
        Case{"TypingOverTheSelection", "10", "101 现金", "1 现金", 0},
        Case{"ProposalMovesOn", "102", "102 银行存款", " 银行存款", 0},
        // The whole entry typed: nothing left to select.
        Case{"WholeEntryTyped", "102 银行存款", "102 银行存款", "", 0},
        // A longer entry after the first match does not take the proposal.
        Case{"FirstOfTwoMatches", "201", "201 借款", " 借款", 0},
        Case{"LongerEntry", "2011", "2011 长期借款", " 长期借款", 0},
        // A first character that starts no entry: notice, then an empty list.
        Case{"FirstCharacterStartsNothing", "9", "", "", 1},
        // A further character that breaks the match: notice, the last
        // proposal back with its rest beyond the typed text selected.
        Case{"BrokenMatchGoesBack", "19", "101 现金", "01 现金", 1},
        Case{"BrokenMatchAfterMove", "1029", "102 银行存款", " 银行存款", 1},
        // Deleting the proposed rest leaves what was typed, without a notice;
        // typing on proposes again.
        Case{"DeleteKeepsTyped", "1\x7f", "1", "", 0},
        Case{"BackspaceKeepsTyped", "10\b", "10", "", 0},
        Case{"TypingOnAfterDelete", "1\x7f" "0", "101 现金", "1 现金", 0},
        // Emptying the text forgets the memory: a new start proposes afresh.
        Case{"EmptiedTextForgets", "1\b\b2", "201 借款", "01 借款", 0},
        // Comparison is exact: a full-width digit starts no entry.
        Case{"ExactComparison", "１", "", "", 1}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(TypeAhead, ScannedAndEntryTellWhatTheListsDoNext) {
  Line line(kAccounts);
  line.key(u'1');
  EXPECT_TRUE(line.last.scanned);
  EXPECT_EQ(line.last.entry, QStringLiteral("101 现金"));  // completed to an entry
  line.key(kDelete);
  EXPECT_FALSE(line.last.scanned);  // the typed text again: nothing runs
  line.key(u'9');
  EXPECT_TRUE(line.last.scanned);
  EXPECT_TRUE(line.last.notice);
  EXPECT_FALSE(line.last.entry.has_value());
  EXPECT_EQ(line.ahead.typed(), QStringLiteral("1"));
  EXPECT_EQ(line.ahead.completion(), QStringLiteral("101 现金"));
}

TEST(TypeAhead, AnEntryEqualToTheTextIsLeftAsTyped) {
  // Descriptions keep their own order: the longer text comes first here.
  Line line({"早餐费", "早餐"});
  line.key(u'早');
  EXPECT_EQ(line.text, QStringLiteral("早餐费"));
  EXPECT_EQ(line.selected(), QStringLiteral("餐费"));
  line.key(u'餐');
  EXPECT_EQ(line.text, QStringLiteral("早餐"));
  EXPECT_EQ(line.selected(), QString());
  EXPECT_FALSE(line.last.textSet);
  EXPECT_EQ(line.last.entry, QStringLiteral("早餐"));
  EXPECT_EQ(line.notices, 0);
}

TEST(TypeAhead, EmptyListShowsTheNoticeForAnyText) {
  Line line({});
  line.key(u'早');
  EXPECT_EQ(line.text, QString());
  EXPECT_EQ(line.notices, 1);
}

}  // namespace
