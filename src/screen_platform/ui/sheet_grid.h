#pragma once
// SheetGrid: the spreadsheet grid of the entry and list screens.
//
// Every row and column number here counts from 1, as the screens address
// their grids. Column 0 is the row header (texts such as the delete marker
// "D", hideable like a column); row 0 is the column header. The QTableView
// members this class inherits keep counting from 0: use the members below.
//
// Each cell has a kind (text, number, list, editable list), a text, a lock and
// a text colour. Kinds and locks are set per column (for every row, also rows
// added later) or per cell. Program fills never fire `changed`; only a user's
// edit that alters a cell does.
//
// Keys: Tab and Shift+Tab move through the visible, unlocked cells and past
// the last (first) one fire `advance`; Enter moves on like Tab but stops at
// the last cell; typing into a cell replaces its text (keys never search
// the rows), a click on the current cell or F2 edits it in place. Esc
// moves back as Shift+Tab on every screen that asks for it
// (ui::ScreenKey::EscAsBackTab, which the screen sees before the grid): an
// edit is taken as Shift+Tab takes it and the previous cell becomes
// current. Only where nothing takes Esc first does it end an edit by
// restoring the cell. A number cell takes a typed text exactly or refuses
// it whole with a message, keeping its value. Every key press (also during
// an edit) is first offered to `keyDown`.
#include <QColor>
#include <QStringList>
#include <QTableView>
#include <memory>
#include <optional>

#include "platform/text/money.h"

namespace quilbo::ui {

// The items of a list cell given as one text: each item followed by a tab
// ("\tA\tB\t" is the three items "", "A" and "B"); a last item without its
// tab counts as well.
QStringList SplitListItems(const QString& tabSeparated);

struct CellType {
  enum class Kind { Text, Number, List, EditableList };
  Kind kind = Kind::Text;
  int maxBytes = 0;        // text and editable list: typing limit, 0 = none
  int decimals = 2;        // number
  bool thousands = true;   // number: thousands separators in the shown text
  Money min = -Money::amountLimit(2);  // number
  Money max = Money::amountLimit(2);
  QStringList items;       // list and editable list

  static CellType text(int maxBytes = 0);
  static CellType number(int decimals, Money min, Money max, bool thousands = true);
  // A list the user chooses from without typing.
  static CellType list(const QString& tabSeparatedItems);
  // A list whose text can also be typed.
  static CellType editableList(const QString& tabSeparatedItems, int maxBytes = 0);

  bool isList() const { return kind == Kind::List || kind == Kind::EditableList; }
};

class SheetModel;
class SheetDelegate;

class SheetGrid : public QTableView {
  Q_OBJECT
 public:
  explicit SheetGrid(QWidget* parent = nullptr);
  SheetGrid(int rows, int cols, QWidget* parent = nullptr);
  ~SheetGrid() override;

  // ---- size
  int maxRows() const;
  int maxCols() const;
  // Growing adds rows (columns) with the column settings; shrinking drops
  // the last ones with their contents.
  void setMaxRows(int rows);
  void setMaxCols(int cols);
  // Inserts a blank row before `row` (maxRows() + 1 appends). It takes the
  // kinds, list items, locks and colours of row `formatFrom` (counted before
  // the insertion), or the column settings when formatFrom is 0.
  void insertRow(int row, int formatFrom = 0);
  // Removes a row; the rows below move up whole (texts, kinds, list items,
  // locks, colours and row-header texts).
  void removeRow(int row);

  // ---- columns and headers
  // Kind of every cell of the column, also of rows added later. Texts that
  // the new kind cannot hold are cleared (a list keeps only an item).
  void setColType(int col, const CellType& type);
  void setColLocked(int col, bool locked);
  void setColHeader(int col, const QString& text);
  QString colHeader(int col) const;
  // Column 0 hides or shows the row header.
  void setColHidden(int col, bool hidden);
  bool colHidden(int col) const;
  // Widths in pixels; column 0 is the row header.
  void setColWidth(int col, int width);
  int colWidth(int col) const;
  // Row header text (the row number until set) and its colour.
  void setRowHeader(int row, const QString& text, const QColor& color = QColor());
  QString rowHeader(int row) const;
  QColor rowHeaderColor(int row) const;
  // Whole-row highlighting of the active row (list screens).
  void setRowSelect(bool on);

  // ---- cells
  CellType cellType(int row, int col) const;
  void setCellType(int row, int col, const CellType& type);
  // The text as shown: a number cell's formatted value, a list cell's item.
  QString text(int row, int col) const;
  // Program fill; never fires `changed`. A number cell takes a number text
  // ("" empties it), rounded to its decimals; a list cell takes one of its
  // items or "". Anything else is refused: false, the cell is unchanged.
  bool setText(int row, int col, const QString& text);
  // A number cell's value (nullopt when empty); other cells read their text
  // as a number.
  std::optional<Money> value(int row, int col) const;
  void setValue(int row, int col, Money value);
  // Items of a list cell; the index of its text among them (-1: none).
  QStringList listItems(int row, int col) const;
  int listIndex(int row, int col) const;
  // Shows item `index` (-1 empties the cell). False when there is no such item.
  bool setListIndex(int row, int col, int index);
  bool locked(int row, int col) const;
  void setLocked(int row, int col, bool locked);
  void setCellForeground(int row, int col, const QColor& color);
  QColor cellForeground(int row, int col) const;

  // ---- blocks (clamped to the grid; row2/col2 may come first)
  // Clears the texts; kinds, items and locks stay.
  void clearBlock(int row, int row2, int col, int col2);
  void lockBlock(int row, int row2, int col, int col2, bool locked);

  // ---- drawing
  // While off, nothing is repainted; switching on repaints once.
  void setRedraw(bool on);
  bool redraw() const { return redraw_; }

  // ---- active cell (0 when none)
  int activeRow() const;
  int activeCol() const;
  // Column 0 (the row header) stands for the first visible column. Fires
  // `leavingCell` like a move by the user.
  void setActiveCell(int row, int col);
  bool isEditing() const;
  // Ends an open edit, keeping what was typed (as leaving the cell would).
  // False when the cell refused the typed text (the user has been told why
  // and the cell keeps its value): whatever was to act on the grid stops.
  bool commitEdit();
  // Tells the user why a typed text was refused, if one is pending; true
  // when there was one.
  bool showRefusal();
  // Refuses the user's edit from a `changed` handler that has put the cell
  // back: the user is told why once the edit has ended, and an edit ended
  // by Enter or Tab stays on the cell, as for a text the cell refuses.
  void refuseEdit(const QString& why);

 signals:
  // The user is about to change a cell: it still holds what it held.
  void changing(int row, int col);
  // The user changed a cell (typed and left it, or chose a list item).
  void changed(int row, int col);
  // The active cell is about to move; setting *cancel keeps it where it is.
  void leavingCell(int row, int col, int newRow, int newCol, bool* cancel);
  // Clicks; row 0 is the column header, column 0 the row header.
  void cellClicked(int row, int col);
  void cellDoubleClicked(int row, int col);
  // Every key press on the grid or its editor, before the grid acts on it;
  // setting *handled swallows the key.
  void keyDown(int key, Qt::KeyboardModifiers modifiers, bool* handled);
  // Tab past the last cell (forward) or Shift+Tab before the first. If no
  // one moves the active cell or the focus, the focus goes on to the next
  // (previous) control.
  void advance(bool forward);
  void colWidthChanged(int col, int oldWidth, int newWidth);
  // The leftmost column in view changed by scrolling.
  void leftColChanged(int oldCol, int newCol);
  // The focus came into the grid (or one of its editors) from elsewhere, or left it.
  void gotFocus();
  void lostFocus();

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyboardSearch(const QString& search) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  bool focusNextPrevChild(bool next) override;

 private:
  friend class SheetDelegate;
  enum class Move { Next, Previous, EnterNext, Up, Down };
  void init(int rows, int cols);
  // Offers the key to `keyDown`; true when it was swallowed.
  bool offerKey(QKeyEvent* e);
  // Handles navigation keys common to the grid and its editors; true when handled.
  bool navigationKey(QKeyEvent* e, bool fromEditor);
  void navigate(Move move);
  bool focusInside(QWidget* w) const;
  QModelIndex indexOf(int row, int col) const;
  bool dropDownHit(const QModelIndex& index, const QPoint& pos) const;

  SheetModel* model_;
  SheetDelegate* delegate_;
  QKeyEvent* offered_ = nullptr;  // a key the grid passes on to a new editor
  std::optional<QString> refusal_;  // why a typed text was refused, not yet told
  bool redraw_ = true;
  bool moving_ = false;  // the active cell is being put back or moved internally
  int leftCol_ = 1;
  QMetaObject::Connection focusWatch_;
};

}  // namespace quilbo::ui
