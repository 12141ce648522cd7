/*
 * Implements a spreadsheet grid on QTableView. A private SheetModel holds rows of typed cells
 * (text, number, list, editable list); SheetDelegate builds the editor for each kind and screens
 * its keys; SheetGrid offers 1-based row and column calls and turns the view's events into 1-based
 * signals. Program fills go through Fill and setValue, while a user edit goes from the editor into
 * SheetModel::setData, which may refuse a number and leave the reason for the grid to show once
 * the edit ends. Tab, Enter and arrows commit the edit and then walk the visible unlocked cells.
 * setRedraw(false) holds back change signals until redraw returns.
 */
#include "screen_platform/ui/sheet_grid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <functional>
#include <vector>

#include "screen_platform/ui/input_boxes.h"
#include "screen_platform/ui/messages.h"

namespace quilbo::ui {

// One trailing tab ends the list instead of adding an empty item, so "A\tB\t" and "A\tB" both give
// two items, while "A\t\tB" keeps an empty middle item.
QStringList SplitListItems(const QString& tabSeparated) {
  if (tabSeparated.isEmpty()) return {};
  QStringList items = tabSeparated.split(u'\t');
  if (tabSeparated.endsWith(u'\t')) items.removeLast();
  return items;
}

// Only the byte limit is set; every other field keeps its default.
CellType CellType::text(int maxBytes) {
  CellType t;
  t.maxBytes = maxBytes;
  return t;
}

CellType CellType::number(int decimals, Money min, Money max, bool thousands) {
  CellType t;
  t.kind = Kind::Number;
  // Decimals are held to 0..4, so number(6, ...) keeps four places.
  t.decimals = std::clamp(decimals, 0, 4);
  t.min = min;
  t.max = max;
  t.thousands = thousands;
  return t;
}

CellType CellType::list(const QString& tabSeparatedItems) {
  CellType t;
  t.kind = Kind::List;
  t.items = SplitListItems(tabSeparatedItems);
  return t;
}

CellType CellType::editableList(const QString& tabSeparatedItems, int maxBytes) {
  CellType t;
  t.kind = Kind::EditableList;
  t.items = SplitListItems(tabSeparatedItems);
  t.maxBytes = maxBytes;
  return t;
}

// ======================================================================= model

namespace {
using TypePtr = std::shared_ptr<const CellType>;

// Each cell holds its own shared type pointer, so setCellType can give one cell a kind that
// differs from its column's.
struct Cell {
  QString text;                 // as shown
  std::optional<Money> number;  // number cells
  TypePtr type;
  bool locked = false;
  QColor foreground;
};

// A set header replaces the row number in the vertical header; an invalid headerColor leaves the
// default color.
struct Row {
  std::vector<Cell> cells;
  std::optional<QString> header;
  QColor headerColor;
};

// The type and lock here are the templates blankCell copies into new rows; setColType and
// setColLocked also rewrite every existing cell of the column.
struct Column {
  TypePtr type = std::make_shared<const CellType>();
  bool locked = false;
  QString header;
};

// Gives a cell another kind; texts the kind cannot hold are cleared.
void Retype(Cell& cell, TypePtr type) {
  // wasNumber is read before the type is replaced: a number cell keeps its stored amount, while
  // any other cell's text is parsed. For example, text "12.345" retyped to number(2) is parsed,
  // rounded to two places and shown formatted; text that does not parse leaves the cell empty.
  const bool wasNumber = cell.type && cell.type->kind == CellType::Kind::Number;
  cell.type = std::move(type);
  switch (cell.type->kind) {
    case CellType::Kind::Number: {
      std::optional<Money> v = wasNumber ? cell.number : Money::parse(cell.text);
      if (v) v = v->rounded(cell.type->decimals);
      cell.number = v;
      cell.text = v ? v->format(cell.type->decimals, cell.type->thousands) : QString();
      break;
    }
    case CellType::Kind::List:
      cell.number.reset();
      // A list cell keeps its text only when it is one of the new items; empty text stays.
      if (!cell.text.isEmpty() && !cell.type->items.contains(cell.text)) cell.text.clear();
      break;
    // Text and editable-list cells keep their text unchanged; only the stored amount is dropped.
    default:
      cell.number.reset();
      break;
  }
}

// A program fill of a cell; false when the cell's kind refuses the text.
bool Fill(Cell& cell, const QString& text) {
  // Unlike setData, this neither cuts text to the byte limit nor checks a number against min and
  // max; a number is only parsed and rounded.
  const CellType& t = *cell.type;
  switch (t.kind) {
    case CellType::Kind::Number: {
      // Blank or all-space text empties a number cell instead of being refused.
      if (text.trimmed().isEmpty()) {
        cell.number.reset();
        cell.text.clear();
        return true;
      }
      std::optional<Money> v = Money::parse(text);
      if (!v) return false;
      cell.number = v->rounded(t.decimals);
      cell.text = cell.number->format(t.decimals, t.thousands);
      return true;
    }
    case CellType::Kind::List:
      // Anything but empty text or an exact item leaves the cell unchanged and returns false.
      if (!text.isEmpty() && !t.items.contains(text)) return false;
      cell.text = text;
      return true;
    default:
      cell.text = text;
      return true;
  }
}
}  // namespace

// Rows and columns are plain vectors with 0-based indices. resizeCols, blankRow and formatsOf keep
// every row's cells vector as long as cols, which at() relies on when it indexes cells after
// checking only the two counts.
class SheetModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  std::vector<Row> rows;
  std::vector<Column> cols;
  // While true, touch and the grid's header setters emit nothing; setRedraw clears it and sends
  // one refreshAll.
  bool batch = false;
  std::function<void(int, int)> userEditing;  // 0-based row and column, before the cell changes
  std::function<void(int, int)> userEdited;  // 0-based row and column
  std::function<void(const QString&)> refused;  // a typed text the cell does not take

  // A flat table: a valid parent has no children.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(cols.size());
  }

  // Any index outside the table gives nullptr, which is how the 1-based SheetGrid calls turn 0 or
  // out-of-range arguments into no-ops.
  Cell* at(int r, int c) {
    if (r < 0 || c < 0 || r >= static_cast<int>(rows.size()) || c >= static_cast<int>(cols.size())) return nullptr;
    return &rows[r].cells[c];
  }
  const Cell* at(int r, int c) const { return const_cast<SheetModel*>(this)->at(r, c); }

  // A new cell takes its column's shared type and lock, with no text.
  Cell blankCell(int c) const {
    Cell cell;
    cell.type = cols[c].type;
    cell.locked = cols[c].locked;
    return cell;
  }
  Row blankRow() const {
    Row row;
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) row.cells.push_back(blankCell(c));
    return row;
  }
  // The formats of a row without its contents.
  static Row formatsOf(const Row& from) {
    // The copy keeps the cell types, locks and colors and the row header, then clears each cell's
    // text and amount; insertRow uses it to give a new row another row's formats.
    Row row = from;
    for (Cell& cell : row.cells) {
      cell.text.clear();
      cell.number.reset();
    }
    return row;
  }

  void touch(int r1, int c1, int r2, int c2) {
    // Skipped while batching and for empty spans, such as rows 0..-1 when a column of a table with
    // no rows is touched.
    if (batch || r1 > r2 || c1 > c2) return;
    emit dataChanged(index(r1, c1), index(r2, c2));
  }
  void touchCell(int r, int c) { touch(r, c, r, c); }
  // Sent when redraw comes back on: one dataChanged over the whole table and one headerDataChanged
  // per direction cover everything changed while batching.
  void refreshAll() {
    if (!rows.empty() && !cols.empty())
      emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (!cols.empty()) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!rows.empty()) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
  }

  // Negative counts become 0; growing appends blank rows built from the current column templates,
  // shrinking drops rows from the end.
  void resizeRows(int n) {
    n = std::max(n, 0);
    const int have = rowCount();
    if (n > have) {
      beginInsertRows({}, have, n - 1);
      for (int r = have; r < n; ++r) rows.push_back(blankRow());
      endInsertRows();
    } else if (n < have) {
      beginRemoveRows({}, n, have - 1);
      rows.resize(n);
      endRemoveRows();
    }
  }
  // Each column is pushed before its cells are added so blankCell(c) finds it; shrinking cuts cols
  // and every row's cells alike to keep their lengths equal.
  void resizeCols(int n) {
    n = std::max(n, 0);
    const int have = columnCount();
    if (n > have) {
      beginInsertColumns({}, have, n - 1);
      for (int c = have; c < n; ++c) {
        cols.push_back(Column{});
        for (Row& row : rows) row.cells.push_back(blankCell(c));
      }
      endInsertColumns();
    } else if (n < have) {
      beginRemoveColumns({}, n, have - 1);
      cols.resize(n);
      for (Row& row : rows) row.cells.resize(n);
      endRemoveColumns();
    }
  }
  // r is 0-based and may equal the row count to append; SheetGrid::insertRow checks the range.
  void insertRowAt(int r, Row row) {
    beginInsertRows({}, r, r);
    rows.insert(rows.begin() + r, std::move(row));
    endInsertRows();
  }
  void removeRowAt(int r) {
    beginRemoveRows({}, r, r);
    rows.erase(rows.begin() + r);
    endRemoveRows();
  }

  // The view shows the formatted text, while an editor gets a number formatted without thousands
  // separators so it can be retyped and parsed. Number cells align right, all others left.
  QVariant data(const QModelIndex& index, int role) const override {
    const Cell* cell = at(index.row(), index.column());
    if (!cell) return {};
    const bool number = cell->type->kind == CellType::Kind::Number;
    switch (role) {
      case Qt::DisplayRole: return cell->text;
      case Qt::EditRole:
        if (number) return cell->number ? cell->number->format(cell->type->decimals, false) : QString();
        return cell->text;
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
      case Qt::ForegroundRole:
        // An invalid foreground leaves the view's default color.
        if (cell->foreground.isValid()) return cell->foreground;
        return {};
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal) {
      if (section < 0 || section >= columnCount()) return {};
      if (role == Qt::DisplayRole) return cols[section].header;
      return {};
    }
    if (section < 0 || section >= rowCount()) return {};
    const Row& row = rows[section];
    // A row without its own header shows its 1-based number: section 0 shows "1".
    if (role == Qt::DisplayRole) return row.header ? *row.header : QString::number(section + 1);
    if (role == Qt::ForegroundRole && row.headerColor.isValid()) return row.headerColor;
    return {};
  }

  // Locked cells stay enabled and selectable but cannot open an editor.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    const Cell* cell = at(index.row(), index.column());
    if (!cell) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!cell->locked) f |= Qt::ItemIsEditable;
    return f;
  }

  // Only the cell editors come here: this is the user's edit.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    Cell* cell = at(index.row(), index.column());
    // Only EditRole writes to unlocked cells are taken.
    if (!cell || role != Qt::EditRole || cell->locked) return false;
    const CellType& t = *cell->type;
    QString text = value.toString();
    // The change is built in a copy, so a refused or unchanged value leaves the cell untouched and
    // sends no signals.
    Cell next = *cell;
    switch (t.kind) {
      case CellType::Kind::Number: {
        // The typed text is taken exactly as typed or refused whole, with
        // the reason: never cut or rounded into another amount.
        const TypedNumber typed = ReadTypedNumber(text, t.decimals, t.min, t.max);
        if (!typed.refusal.isEmpty()) {
          if (refused) refused(typed.refusal);
          return false;
        }
        next.number = typed.value;
        next.text = next.number ? next.number->format(t.decimals, t.thousands) : QString();
        // The same amount typed again counts as accepted but sends nothing; an empty entry on an
        // empty cell counts the same way.
        if (next.number == cell->number) return true;
        break;
      }
      case CellType::Kind::List:
        // A list text that is not an item is dropped without a refusal message.
        if (!text.isEmpty() && !t.items.contains(text)) return false;
        next.text = text;
        if (next.text == cell->text) return true;
        break;
      default:
        // Plain and editable-list text is cut to the byte limit instead of being refused.
        next.text = TruncateToBytes(text, t.maxBytes);
        if (next.text == cell->text) return true;
        break;
    }
    // changing goes out while the old value is still in the cell; dataChanged and then changed
    // follow once it holds the new one.
    if (userEditing) userEditing(index.row(), index.column());
    *cell = std::move(next);
    emit dataChanged(index, index);
    if (userEdited) userEdited(index.row(), index.column());
    return true;
  }
};

// ==================================================================== delegate

class SheetDelegate : public QStyledItemDelegate {
 public:
  // Parented to the grid, whose model it reads directly to pick each editor from the cell's own
  // type.
  explicit SheetDelegate(SheetGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  // Width of the drop arrow painted in unlocked list cells; dropDownHit uses the same width so a
  // press on the arrow opens the list.
  static constexpr int kArrowWidth = 14;
  QPointer<QWidget> current;  // the open editor

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const Cell* cell = grid_->model_->at(index.row(), index.column());
    if (!cell) return nullptr;
    const CellType& t = *cell->type;
    auto* self = const_cast<SheetDelegate*>(this);
    QWidget* editor = nullptr;
    QWidget* typing = nullptr;  // the widget that receives the keys
    // List cells edit in a combo box. Only an editable list has a line edit, and this delegate
    // watches it because its key presses go to the line, not the combo.
    if (t.isList()) {
      auto* combo = new QComboBox(parent);
      combo->addItems(t.items);
      combo->setFrame(false);
      if (t.kind == CellType::Kind::EditableList) {
        // Typed text is held to what the record files can carry.
        combo->setLineEdit(new ByteLimitedEdit(t.maxBytes, CharFilter::Any, combo));
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        combo->lineEdit()->installEventFilter(self);
        typing = combo->lineEdit();
      }
      // A chosen item counts at once, as the screens expect of a list.
      connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
      editor = combo;
    } else {
      QLineEdit* line = nullptr;
      if (t.kind == CellType::Kind::Number) {
        // No keystroke is dropped: the finished text is checked whole.
        line = new QLineEdit(parent);
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      } else {
        // Typed text is held to what the record files can carry.
        line = new ByteLimitedEdit(t.maxBytes, CharFilter::Any, parent);
      }
      line->setFrame(false);
      editor = line;
    }
    // The input method follows the grid's setting (SwitchInputMethod).
    for (QWidget* w : {editor, typing}) {
      if (!w) continue;
      w->setAttribute(Qt::WA_InputMethodEnabled, grid_->testAttribute(Qt::WA_InputMethodEnabled));
      w->setInputMethodHints(grid_->inputMethodHints());
    }
    // Kept so commitEdit and inputMethodEvent can reach the open editor; the QPointer becomes null
    // once the view destroys it.
    self->current = editor;
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // A text that is not an item gives findText -1, leaving no current item; an editable combo
    // shows the text anyway.
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      combo->setCurrentIndex(static_cast<int>(combo->findText(text, Qt::MatchExactly)));
      if (combo->isEditable()) {
        combo->setEditText(text);
        combo->lineEdit()->selectAll();
      }
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(text);
      // The whole text is selected so the first typed key replaces it.
      line->selectAll();
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // An editable combo hands over what was typed; a fixed combo with no chosen item writes the
    // cell's current text back, which setData treats as no change.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      QString text;
      if (combo->isEditable())
        text = combo->currentText();
      else if (combo->currentIndex() >= 0)
        text = combo->itemText(combo->currentIndex());
      else
        text = index.data(Qt::EditRole).toString();
      model->setData(index, text, Qt::EditRole);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      model->setData(index, line->text(), Qt::EditRole);
    }
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const Cell* cell = grid_->model_->at(index.row(), index.column());
    if (!cell || !cell->type->isList() || cell->locked) return;
    // The arrow is drawn on the right edge of every unlocked list cell, so lists are visible
    // without an open editor.
    QStyleOption arrow;
    arrow.rect = QRect(option.rect.right() - kArrowWidth + 1, option.rect.top(), kArrowWidth, option.rect.height());
    arrow.palette = option.palette;
    arrow.state = QStyle::State_Enabled;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    // The line of an editable list stands for its list.
    QWidget* editor = qobject_cast<QWidget*>(watched);
    if (auto* line = qobject_cast<QLineEdit*>(watched))
      if (auto* combo = qobject_cast<QComboBox*>(line->parentWidget()); combo && combo->lineEdit() == line)
        editor = combo;
    if (e->type() == QEvent::KeyPress && editor) {
      auto* ke = static_cast<QKeyEvent*>(e);
      // The grid's keyDown listeners see the key first. offered_ marks the key that opened this
      // editor from the grid's keyPressEvent, which was already offered there and is not offered
      // twice.
      if (ke != grid_->offered_ && grid_->offerKey(ke)) return true;
      const bool plain = !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
      const int key = ke->key();
      const bool moveKey = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
      // In a combo, Up and Down stay with the list to change the item; in a line edit they commit
      // and move a row.
      const bool upDown = (key == Qt::Key_Up || key == Qt::Key_Down) && !qobject_cast<QComboBox*>(editor);
      if (plain && (moveKey || upDown)) {
        // A refusal in setData sets refusal_ at once, so showRefusal below tells it now and the
        // call the model queued later finds nothing to show.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        // A refused text: say why and stay on the cell.
        if (grid_->showRefusal()) return true;
        if (upDown)
          grid_->navigate(key == Qt::Key_Up ? SheetGrid::Move::Up : SheetGrid::Move::Down);
        else
          grid_->navigationKey(ke, true);
        return true;
      }
    }
    // Other events reach the base filter as if sent to the combo, so its handling of Escape and
    // focus loss treats the combo as the editor.
    return QStyledItemDelegate::eventFilter(editor ? editor : watched, e);
  }

 private:
  SheetGrid* grid_;
};

// ======================================================================= grid

SheetGrid::SheetGrid(QWidget* parent) : SheetGrid(0, 0, parent) {}

SheetGrid::SheetGrid(int rows, int cols, QWidget* parent) : QTableView(parent) { init(rows, cols); }

SheetGrid::~SheetGrid() {
  // The widget's own teardown moves the focus; the grid is gone by then.
  disconnect(focusWatch_);
}

// Builds the model and delegate and turns each 0-based view event into a 1-based signal; row 0 or
// column 0 in cellClicked and cellDoubleClicked means a header was clicked.
void SheetGrid::init(int rows, int cols) {
  model_ = new SheetModel(this);
  // Model callbacks give 0-based positions; the grid adds 1 for its signals.
  model_->userEditing = [this](int r, int c) { emit changing(r + 1, c + 1); };
  model_->userEdited = [this](int r, int c) { emit changed(r + 1, c + 1); };
  model_->refused = [this](const QString& why) {
    // The reason is kept until shown: the key filter and commitEdit show it at once, and the
    // queued call covers an edit ended any other way.
    refusal_ = why;
    // An edit ended by the focus leaving is told once the focus has settled.
    QTimer::singleShot(0, this, [this] { showRefusal(); });
  };
  setModel(model_);
  delegate_ = new SheetDelegate(this);
  setItemDelegate(delegate_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // No SelectedClicked: Qt opens that editor only after the double-click
  // interval, and keys typed meanwhile would be lost or land in another row.
  // A click on the current cell is handled in mousePressEvent instead.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setWordWrap(false);
  // Input method text has to reach inputMethodEvent so it can open an editor.
  setAttribute(Qt::WA_InputMethodEnabled, true);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setHighlightSections(false);
  horizontalHeader()->setHighlightSections(false);
  // Columns come first so the rows made next get a cell for each column.
  model_->resizeCols(cols);
  model_->resizeRows(rows);

  connect(this, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& i) { emit cellClicked(i.row() + 1, i.column() + 1); });
  connect(this, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& i) { emit cellDoubleClicked(i.row() + 1, i.column() + 1); });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { emit cellClicked(0, c + 1); });
  connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
          [this](int c) { emit cellDoubleClicked(0, c + 1); });
  connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int r) { emit cellClicked(r + 1, 0); });
  connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
          [this](int r) { emit cellDoubleClicked(r + 1, 0); });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int c, int oldWidth, int newWidth) { emit colWidthChanged(c + 1, oldWidth, newWidth); });
  // leftColChanged carries the old and new 1-based first visible column and goes out only when it
  // changes.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    const int left = columnAt(0) + 1;
    if (left < 1 || left == leftCol_) return;
    const int old = leftCol_;
    leftCol_ = left;
    emit leftColChanged(old, left);
  });
  // Watches application-wide focus because an editor inside the grid taking focus still counts as
  // the grid having it; the connection is kept so the destructor can cut it.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    const bool wasIn = focusInside(old), isIn = focusInside(now);
    if (!wasIn && isIn) emit gotFocus();
    if (wasIn && !isIn) emit lostFocus();
  });
}

// ---- size

int SheetGrid::maxRows() const { return model_->rowCount(); }
int SheetGrid::maxCols() const { return model_->columnCount(); }

// moving_ stops currentChanged from asking leavingCell while rows appear or vanish and the view
// moves the current cell on its own.
void SheetGrid::setMaxRows(int rows) {
  moving_ = true;
  model_->resizeRows(rows);
  moving_ = false;
}

void SheetGrid::setMaxCols(int cols) {
  moving_ = true;
  model_->resizeCols(cols);
  moving_ = false;
}

// row is 1-based and may be maxRows()+1 to append. formatFrom names the row whose formats are
// copied, counted before the insert; any other value gives a blank row. For example, insertRow(3,
// 2) on 5 rows puts an empty copy of row 2's formats at row 3.
void SheetGrid::insertRow(int row, int formatFrom) {
  if (row < 1 || row > maxRows() + 1) return;
  Row fresh = (formatFrom >= 1 && formatFrom <= maxRows()) ? SheetModel::formatsOf(model_->rows[formatFrom - 1])
                                                            : model_->blankRow();
  moving_ = true;
  model_->insertRowAt(row - 1, std::move(fresh));
  moving_ = false;
}

void SheetGrid::removeRow(int row) {
  if (row < 1 || row > maxRows()) return;
  moving_ = true;
  model_->removeRowAt(row - 1);
  moving_ = false;
}

// ---- columns and headers

void SheetGrid::setColType(int col, const CellType& type) {
  if (col < 1 || col > maxCols()) return;
  auto shared = std::make_shared<const CellType>(type);
  model_->cols[col - 1].type = shared;
  for (Row& row : model_->rows) Retype(row.cells[col - 1], shared);
  model_->touch(0, col - 1, maxRows() - 1, col - 1);
}

// Overrides every per-cell lock in the column as well as the template for new rows.
void SheetGrid::setColLocked(int col, bool locked) {
  if (col < 1 || col > maxCols()) return;
  model_->cols[col - 1].locked = locked;
  for (Row& row : model_->rows) row.cells[col - 1].locked = locked;
  model_->touch(0, col - 1, maxRows() - 1, col - 1);
}

void SheetGrid::setColHeader(int col, const QString& text) {
  if (col < 1 || col > maxCols()) return;
  model_->cols[col - 1].header = text;
  if (!model_->batch) emit model_->headerDataChanged(Qt::Horizontal, col - 1, col - 1);
}

QString SheetGrid::colHeader(int col) const {
  return (col >= 1 && col <= maxCols()) ? model_->cols[col - 1].header : QString();
}

// Column 0 stands for the vertical header in the hide and width calls.
void SheetGrid::setColHidden(int col, bool hidden) {
  if (col == 0)
    verticalHeader()->setVisible(!hidden);
  else if (col >= 1 && col <= maxCols())
    QTableView::setColumnHidden(col - 1, hidden);
}

bool SheetGrid::colHidden(int col) const {
  if (col == 0) return verticalHeader()->isHidden();
  return col >= 1 && col <= maxCols() && QTableView::isColumnHidden(col - 1);
}

// Column 0 fixes the vertical header's width; columns out of range are ignored.
void SheetGrid::setColWidth(int col, int width) {
  if (col == 0)
    verticalHeader()->setFixedWidth(width);
  else if (col >= 1 && col <= maxCols())
    QTableView::setColumnWidth(col - 1, width);
}

int SheetGrid::colWidth(int col) const {
  if (col == 0) return verticalHeader()->width();
  return (col >= 1 && col <= maxCols()) ? QTableView::columnWidth(col - 1) : 0;
}

void SheetGrid::setRowHeader(int row, const QString& text, const QColor& color) {
  if (row < 1 || row > maxRows()) return;
  model_->rows[row - 1].header = text;
  model_->rows[row - 1].headerColor = color;
  if (!model_->batch) emit model_->headerDataChanged(Qt::Vertical, row - 1, row - 1);
}

QString SheetGrid::rowHeader(int row) const {
  // Goes through headerData, so a row without a header gives its number and a row out of range
  // gives empty text.
  return model_->headerData(row - 1, Qt::Vertical, Qt::DisplayRole).toString();
}

QColor SheetGrid::rowHeaderColor(int row) const {
  return (row >= 1 && row <= maxRows()) ? model_->rows[row - 1].headerColor : QColor();
}

// currentChanged keeps whole-row selection when it puts a refused move back.
void SheetGrid::setRowSelect(bool on) {
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

// ---- cells

CellType SheetGrid::cellType(int row, int col) const {
  // Out of range gives a default-constructed CellType.
  const Cell* cell = model_->at(row - 1, col - 1);
  return cell ? *cell->type : CellType{};
}

// The new type belongs to this cell alone until setColType replaces it.
void SheetGrid::setCellType(int row, int col, const CellType& type) {
  Cell* cell = model_->at(row - 1, col - 1);
  if (!cell) return;
  Retype(*cell, std::make_shared<const CellType>(type));
  model_->touchCell(row - 1, col - 1);
}

QString SheetGrid::text(int row, int col) const {
  const Cell* cell = model_->at(row - 1, col - 1);
  return cell ? cell->text : QString();
}

// False when the cell is outside the table or its kind refuses the text; the cell is then left as
// it was.
bool SheetGrid::setText(int row, int col, const QString& text) {
  Cell* cell = model_->at(row - 1, col - 1);
  if (!cell || !Fill(*cell, text)) return false;
  model_->touchCell(row - 1, col - 1);
  return true;
}

// A number cell gives its stored amount; any other cell gives whatever Money::parse makes of its
// text.
std::optional<Money> SheetGrid::value(int row, int col) const {
  const Cell* cell = model_->at(row - 1, col - 1);
  if (!cell) return std::nullopt;
  if (cell->type->kind == CellType::Kind::Number) return cell->number;
  return Money::parse(cell->text);
}

// A number cell stores the amount rounded to its decimals, with no min or max check; other kinds
// take the amount's plain text through Fill, and a list without that item stays unchanged.
void SheetGrid::setValue(int row, int col, Money value) {
  Cell* cell = model_->at(row - 1, col - 1);
  if (!cell) return;
  if (cell->type->kind == CellType::Kind::Number) {
    cell->number = value.rounded(cell->type->decimals);
    cell->text = cell->number->format(cell->type->decimals, cell->type->thousands);
  } else if (!Fill(*cell, value.toPlainString())) {
    return;
  }
  model_->touchCell(row - 1, col - 1);
}

QStringList SheetGrid::listItems(int row, int col) const {
  const Cell* cell = model_->at(row - 1, col - 1);
  return cell ? cell->type->items : QStringList();
}

int SheetGrid::listIndex(int row, int col) const {
  const Cell* cell = model_->at(row - 1, col - 1);
  if (!cell || !cell->type->isList()) return -1;
  // A text that is not an item gives -1.
  return static_cast<int>(cell->type->items.indexOf(cell->text));
}

bool SheetGrid::setListIndex(int row, int col, int index) {
  Cell* cell = model_->at(row - 1, col - 1);
  // Index -1 clears the cell; an index past the items is refused.
  if (!cell || !cell->type->isList() || index < -1 || index >= cell->type->items.size()) return false;
  cell->text = index < 0 ? QString() : cell->type->items[index];
  model_->touchCell(row - 1, col - 1);
  return true;
}

bool SheetGrid::locked(int row, int col) const {
  const Cell* cell = model_->at(row - 1, col - 1);
  return cell && cell->locked;
}

// A one-cell block, so the same clamping applies.
void SheetGrid::setLocked(int row, int col, bool locked) { lockBlock(row, row, col, col, locked); }

void SheetGrid::setCellForeground(int row, int col, const QColor& color) {
  Cell* cell = model_->at(row - 1, col - 1);
  if (!cell) return;
  cell->foreground = color;
  model_->touchCell(row - 1, col - 1);
}

QColor SheetGrid::cellForeground(int row, int col) const {
  const Cell* cell = model_->at(row - 1, col - 1);
  return cell ? cell->foreground : QColor();
}

// ---- blocks

namespace {
// Orders and clamps a block to 1..limit; false when nothing of it is inside.
bool ClampSpan(int& a, int& b, int limit) {
  // For example, a=8, b=0 with limit 5 becomes 1..5; a=7, b=9 with limit 5 lies outside and
  // returns false.
  if (a > b) std::swap(a, b);
  a = std::max(a, 1);
  b = std::min(b, limit);
  return a <= b;
}
}  // namespace

// Bounds may come in either order and reach past the table; only the part inside is cleared,
// keeping types, locks and colors.
void SheetGrid::clearBlock(int row, int row2, int col, int col2) {
  if (!ClampSpan(row, row2, maxRows()) || !ClampSpan(col, col2, maxCols())) return;
  for (int r = row; r <= row2; ++r)
    for (int c = col; c <= col2; ++c) {
      Cell& cell = model_->rows[r - 1].cells[c - 1];
      cell.text.clear();
      cell.number.reset();
    }
  model_->touch(row - 1, col - 1, row2 - 1, col2 - 1);
}

// Locks per cell; the column template for new rows stays as it was.
void SheetGrid::lockBlock(int row, int row2, int col, int col2, bool locked) {
  if (!ClampSpan(row, row2, maxRows()) || !ClampSpan(col, col2, maxCols())) return;
  for (int r = row; r <= row2; ++r)
    for (int c = col; c <= col2; ++c) model_->rows[r - 1].cells[c - 1].locked = locked;
  model_->touch(row - 1, col - 1, row2 - 1, col2 - 1);
}

// ---- drawing

void SheetGrid::setRedraw(bool on) {
  // A repeated value does nothing, so off/on calls do not nest: the first on restores drawing.
  if (on == redraw_) return;
  redraw_ = on;
  if (!on) {
    // Model notifications stop and the view stops painting while changes pile up.
    model_->batch = true;
    setUpdatesEnabled(false);
  } else {
    model_->batch = false;
    // One refresh for everything changed meanwhile, sent before painting resumes.
    model_->refreshAll();
    setUpdatesEnabled(true);
    viewport()->update();
  }
}

// ---- active cell

int SheetGrid::activeRow() const { return currentIndex().isValid() ? currentIndex().row() + 1 : 0; }
int SheetGrid::activeCol() const { return currentIndex().isValid() ? currentIndex().column() + 1 : 0; }

// Converts 1-based to a model index; positions out of range give an invalid index.
QModelIndex SheetGrid::indexOf(int row, int col) const { return model_->index(row - 1, col - 1); }

// Column 0 means the first visible column of the row; a row whose columns are all hidden leaves
// the cursor where it is.
void SheetGrid::setActiveCell(int row, int col) {
  if (row < 1 || row > maxRows()) return;
  if (col == 0) {
    for (col = 1; col <= maxCols() && colHidden(col); ++col) {
    }
  }
  if (col < 1 || col > maxCols()) return;
  const QModelIndex index = indexOf(row, col);
  setCurrentIndex(index);
  // Scrolls only when the move went through, since a leavingCell listener may have cancelled it.
  if (currentIndex() == index) scrollTo(index);
}

bool SheetGrid::isEditing() const { return state() == QAbstractItemView::EditingState; }

// Ends an open edit as the keys would and returns false when the text was refused, after telling
// the user why; with no edit open it only shows a pending refusal.
bool SheetGrid::commitEdit() {
  if (isEditing() && delegate_->current) {
    QWidget* editor = delegate_->current;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  return !showRefusal();
}

void SheetGrid::refuseEdit(const QString& why) {
  refusal_ = why;
  // Told once the edit has ended (at once when no editor is open).
  QTimer::singleShot(0, this, [this] { showRefusal(); });
}

// The reason is cleared before it is shown, so a second queued call shows nothing; the result says
// whether a message was shown.
bool SheetGrid::showRefusal() {
  if (!refusal_) return false;
  const QString why = *refusal_;
  refusal_.reset();
  ShowMessage(why);
  return true;
}

// ---- events

bool SheetGrid::focusInside(QWidget* w) const {
  for (; w; w = w->parentWidget())
    if (w == this) return true;
  return false;
}

// Listeners set *handled to claim a key, and the grid then does nothing more with it.
bool SheetGrid::offerKey(QKeyEvent* e) {
  bool handled = false;
  emit keyDown(e->key(), e->modifiers(), &handled);
  return handled;
}

// Ctrl and Alt combinations are left to the view. Shift+Tab may arrive as Tab with Shift or as
// Backtab, and both move back.
bool SheetGrid::navigationKey(QKeyEvent* e, bool) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  switch (e->key()) {
    case Qt::Key_Tab:
      navigate((e->modifiers() & Qt::ShiftModifier) ? Move::Previous : Move::Next);
      return true;
    case Qt::Key_Backtab: navigate(Move::Previous); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: navigate(Move::EnterNext); return true;
    default: return false;
  }
}

// Up and Down move one row in the same column and ignore locks; the other moves walk the cells row
// by row in reading order, skipping hidden columns and locked cells.
void SheetGrid::navigate(Move move) {
  const int rows = maxRows(), cols = maxCols();
  const QModelIndex cur = currentIndex();
  const int r = cur.isValid() ? cur.row() : 0;
  // With no current cell the walk starts just before row 0 column 0, so Next lands on the first
  // stop and Previous finds none.
  const int c = cur.isValid() ? cur.column() : -1;
  auto stop = [&](int row, int col) { return !isColumnHidden(col) && !model_->rows[row].cells[col].locked; };

  if (move == Move::Up || move == Move::Down) {
    const int to = r + (move == Move::Up ? -1 : 1);
    if (cur.isValid() && to >= 0 && to < rows) setActiveCell(to + 1, c + 1);
    return;
  }
  const bool forward = move != Move::Previous;
  // With no columns total is 0, so the loop never runs and never divides by cols.
  const int total = rows * cols;
  // With 4 columns, 0-based row 2 column 1 is 2*4+1=9; pos/cols and pos%cols turn a position back
  // into row and column.
  const int from = r * cols + c;
  for (int pos = forward ? from + 1 : from - 1; pos >= 0 && pos < total; pos += forward ? 1 : -1) {
    if (stop(pos / cols, pos % cols)) {
      setActiveCell(pos / cols + 1, pos % cols + 1);
      return;
    }
  }
  if (move == Move::EnterNext) return;  // Enter stops at the last cell
  const QModelIndex before = currentIndex();
  // Past either end the screen may move the cursor through advance; when it did not and focus is
  // still in the grid, focus moves to the next or previous widget.
  emit advance(forward);
  if (currentIndex() == before && focusInside(QApplication::focusWidget())) QWidget::focusNextPrevChild(forward);
}

// Plain Tab and Backtab are sent straight to keyPressEvent so the grid's own moves handle them,
// not the focus-chain handling in the base event.
bool SheetGrid::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) &&
        !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      keyPressEvent(ke);
      return true;
    }
  }
  return QTableView::event(e);
}

void SheetGrid::keyPressEvent(QKeyEvent* e) {
  // Screen listeners come first, then the grid's moves; only other keys reach the view, where a
  // typed key may open an editor.
  if (offerKey(e)) return;
  if (navigationKey(e, false)) return;
  // A key that opens an editor reaches the editor as well: offered once.
  offered_ = e;
  QTableView::keyPressEvent(e);
  offered_ = nullptr;
}

void SheetGrid::inputMethodEvent(QInputMethodEvent* e) {
  // Text from an input method opens the cell's editor and goes into it, as
  // a typed key does.
  const QModelIndex index = currentIndex();
  // Empty events, events during an edit, and a missing or locked current cell go to the base
  // handling.
  if ((e->commitString().isEmpty() && e->preeditString().isEmpty()) || isEditing() || !index.isValid() ||
      !(model_->flags(index) & Qt::ItemIsEditable)) {
    QTableView::inputMethodEvent(e);
    return;
  }
  // The editor opens at once, and the same event is then sent to it (or its focus proxy) so the
  // first composed text lands in the cell.
  if (!edit(index, QAbstractItemView::AnyKeyPressed, nullptr) || !delegate_->current) return;
  QWidget* editor = delegate_->current;
  QApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, e);
}

// Plain QWidget behaviour, so the fallback in navigate hands focus to another widget instead of
// moving the view's cursor.
bool SheetGrid::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

// A hit is a press on the rightmost kArrowWidth pixels of an unlocked list cell: with the cell's
// right edge at x=200, any x above 186.
bool SheetGrid::dropDownHit(const QModelIndex& index, const QPoint& pos) const {
  const Cell* cell = model_->at(index.row(), index.column());
  if (!cell || !cell->type->isList() || cell->locked) return false;
  return pos.x() > visualRect(index).right() - SheetDelegate::kArrowWidth;
}

void SheetGrid::mousePressEvent(QMouseEvent* e) {
  // Read before the base handler, which may change the current cell.
  const QModelIndex index = indexAt(e->position().toPoint());
  const bool drop = index.isValid() && dropDownHit(index, e->position().toPoint());
  const bool onCurrent = e->button() == Qt::LeftButton && index.isValid() && index == currentIndex();
  QTableView::mousePressEvent(e);
  // Nothing more happens when the clicked cell did not become current: a press elsewhere, on empty
  // space, or a move cancelled by leavingCell.
  if (currentIndex() != index) return;
  // A click on the cell that already was the current one edits it at once,
  // on the press: keys typed right after the click (even before the button
  // is released) go into that cell.
  if (!drop) {
    if (onCurrent && !isEditing() && hasFocus()) edit(index);
    return;
  }
  // A press on the arrow opens the editor when none is open and drops its list at once.
  if (!isEditing()) edit(index);
  if (auto* combo = qobject_cast<QComboBox*>(delegate_->current.data())) combo->showPopup();
}

// Typing never searches the rows for the typed text: a key goes into the
// current cell or nowhere, and never moves the cursor to another row.
void SheetGrid::keyboardSearch(const QString&) {}

// leavingCell gets the 1-based old and new cells and a cancel flag; when it is set, the cursor
// goes back to the old cell with moving_ raised so this handler does not ask again, and the base
// handler does not run for the refused move.
void SheetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (!moving_ && previous.isValid() && current.isValid() && previous != current) {
    bool cancel = false;
    emit leavingCell(previous.row() + 1, previous.column() + 1, current.row() + 1, current.column() + 1, &cancel);
    if (cancel) {
      moving_ = true;
      // In row-select mode the whole old row is selected again.
      QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
      if (selectionBehavior() == QAbstractItemView::SelectRows) flags |= QItemSelectionModel::Rows;
      selectionModel()->setCurrentIndex(previous, flags);
      moving_ = false;
      return;
    }
  }
  QTableView::currentChanged(current, previous);
}

}  // namespace quilbo::ui
