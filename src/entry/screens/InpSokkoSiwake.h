#pragma once
// The day sheet "日间结算": one day voucher of the current set at a time,
// with its receipts grid spdSS1, payments grid spdSS2 and transfer grid
// spdSS3, the day totals, and moving from day to day, saving and clearing
// the day.
//
// Openers set MinDenCode and MaxDenCode, then open the screen with their
// choices (shell::DaySheetChoices) and hide themselves:
//   - the main window and the ledger menu with the set's range
//     (ledger::GetMinMaxSiwakeDenCode); the load then creates the missing
//     day vouchers up to today and keeps the range they widen;
//   - the correction list with both codes set to the chosen line's DENCODE;
//   - the journal book with the chosen range.
// The screen opens on MaxDenCode and shows only vouchers inside the range.
// Closing it shows the main window, the ledger menu or the opener (the
// correction list), as the choices say.
//
// The logic without widgets lives in day_vouchers.h, day_entry.h and
// day_store.h; this class keeps the grids and boxes and asks them.
#include <functional>
#include <optional>
#include <QString>

#include "entry/day_entry.h"
#include "entry/day_store.h"
#include "entry/day_vouchers.h"
#include "screen_platform/ui/screen.h"
#include "screen_platform/ui/sheet_grid.h"
#include "screen_links/screen_links.h"

class QLabel;
class QPushButton;
class QWidget;

namespace quilbo::ui {
class DateBox;
class NumberBox;
}  // namespace quilbo::ui

namespace quilbo::entry {

class InpSokkoSiwake : public ui::Screen {
  Q_OBJECT
 public:
  explicit InpSokkoSiwake(shell::DaySheetChoices choices = {});

  // ---- controls
  ui::DateBox* txtSyoriNen;
  ui::NumberBox* txtZenjituZandaka;
  ui::NumberBox* txtHonjituZandaka;
  ui::NumberBox* txtHonjituRieki;
  ui::NumberBox* txtSyunyuGokei;
  ui::NumberBox* txtSiireGokei;
  ui::NumberBox* txtNyukinGokei;
  ui::NumberBox* txtSyukkinGokei;
  ui::NumberBox* numRate;
  ui::SheetGrid* spdSS1;
  ui::SheetGrid* spdSS2;
  ui::SheetGrid* spdSS3;
  QLabel* lblKanjokamoku;
  QPushButton* cmdTouroku;
  QPushButton* cmdDelete;
  QPushButton* cmdBack;
  QPushButton* cmdZenjitu;
  QPushButton* cmdYokujitu;
  QPushButton* cmdQuestion;

  // ---- procedures
  void cmdTouroku_Click();
  void cmdDelete_Click();
  void cmdBack_Click();
  void cmdQuestion_Click();
  void cmdYokujitu_Click();
  void cmdZenjitu_Click();
  void txtSyoriNen_LostFocus();
  // Shows the voucher of the day in the date box; false (and nothing
  // changed) when it is refused, cannot be read (the failure shown naming
  // procedure) or the user declines to try again while another program
  // holds the file. "符合日期的数据不存在。" only when the day has none.
  bool ShowDay(const QString& procedure);
  bool CheckVoucherDate();
  // Loads the three grids for the shown voucher and takes the snapshots.
  bool set_start_spread();
  bool CalcDayTotals();
  bool IsDayEdited() const;
  void AddTransferRow(int row);
  void spdSS3_Change(int col, int row);

  // ---- state
  const DayVoucher& shownVoucher() const { return shown_; }
  bool dayEdited() const { return dayEdited_; }
  bool dayLoaded() const { return dayLoaded_; }

  // The grids' rows as the save reads them.
  QList<CashRow> cashRows(const ui::SheetGrid* grid) const;
  QList<TransferRow> transferRows() const;
  TransferRow transferRow(int row) const;

  // Columns of the receipts and payments grids (spdSS1, spdSS2). Column 0 is
  // the row header, hidden; the columns after the description are hidden and
  // carry the account's keys for the save.
  enum CashCol {
    CashColHeader = 0,
    CashColName = 1,     // "科    目": the account's name, locked
    CashColAmount = 2,   // "金    额": the day's amount
    CashColTekiyo = 3,   // "摘    要": the description of the cash line
    CashColKocode = 4,   // KOCODE
    CashColKmcode = 5,   // KMCODE
    CashColTecode = 6,   // TECODE
    CashColAicode = 7,   // AICODE
    CashColTaikbn = 8,   // TAIKBN
    CashColCount = 8
  };
  // Columns of the transfer grid (spdSS3). Column 0 is the row header with
  // the "D" that deletes the row. The columns after the description are
  // hidden: the account keys of each side, the chosen pattern's two codes
  // and the keys of sub-accounts shown as missing.
  enum TransferCol {
    TransferColHeader = 0,
    TransferColPattern = 1,    // "汇总分类": the journal pattern
    TransferColDebit = 2,      // "借    方": "KMCODE KANNAME" of the debit account
    TransferColCredit = 3,     // "贷    方": the credit account
    TransferColDebitSub = 4,   // "借方辅助科目": the debit sub-account
    TransferColCreditSub = 5,  // "贷方辅助科目": the credit sub-account
    TransferColAmount = 6,     // "金    额"
    TransferColTekiyo = 7,     // "摘    要"
    TransferColKrkocode = 8,   // KRKOCODE of the debit account
    TransferColKskocode = 9,   // KSKOCODE of the credit account
    TransferColPatternKr = 10, // the chosen pattern's debit code
    TransferColPatternKs = 11, // the chosen pattern's credit code
    TransferColKeptKrHo = 12,  // a missing debit sub-account's key, kept
    TransferColKeptKsHo = 13,  // a missing credit sub-account's key, kept
    TransferColCount = 13
  };

 protected:
  bool loadScreen() override;
  void restoreOpener() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Reads everything of the voucher first and fills the grids only when all
  // of it was read: a failed read leaves the shown day as it was.
  bool loadDay(const DayVoucher& voucher);
  // Fills the date, the opening balance, the rate and the grids with a day
  // read whole.
  void showDay(const DayContent& day);
  void fillCashGrid(ui::SheetGrid* grid, const QList<CashRow>& rows, EditSnapshot& snapshot);
  void fillTransferGrid(const QList<LoadedTransfer>& lines);
  // Prepares a transfer row: its marker, its list cells and, for a loaded
  // line, its content.
  void prepareTransferRow(int row, bool loaded, const LoadedTransfer* line);
  void setListCell(ui::SheetGrid* grid, int row, int col, const ui::CellType& type, const QString& text);
  void takeLists(const SheetLists& lists);
  // Gives the sub-account cell next to an account cell the account's list.
  bool set_spread_Hojokamoku(int row, int accountCol, const QString& kmcode, const QString& kanname);
  // Fills one side of a transfer row from a pattern's account code.
  enum class PatternSide { Filled, NoAccount, Failed };
  PatternSide applyPatternSide(int row, int accountCol, const QString& kmcode);
  void onTransferHeaderClicked(int row, int col);
  // A grid row as it stood before the user's edit: every column's kind,
  // text and value and the row header.
  struct RowBefore {
    const ui::SheetGrid* grid = nullptr;
    int row = 0;
    QList<ui::CellType> types;
    QStringList texts;
    QList<std::optional<Money>> values;
    QString header;
    QColor headerColor;
  };
  RowBefore captureRow(const ui::SheetGrid* grid, int row) const;
  void putBack(ui::SheetGrid* grid, const RowBefore& before);
  // Shows the day totals of the grids as they stand when they can be
  // summed at all (*shown); returns ok, or the refusal the save would
  // give for them, and keeps whether they lie within their ranges.
  Result showTotals(bool* shown = nullptr);
  // The totals after the user's edit of a row; an edit that carries them
  // out of their range is refused and the row put back as it was.
  bool totalsAfterEdit(ui::SheetGrid* grid, int row);
  // The unsaved-edits question; true to go on.
  bool confirmLeavingDay(bool leaving);
  void restoreDate();
  // The set's first voucher; a failed read is reported naming the procedure
  // and the shown day goes back into the date box.
  std::optional<VoucherLookup> readFirstVoucher(const QString& procedure);
  // A read of a move to another day, asked again (重试/取消, 取消 keeping the
  // day shown) while another program holds the file.
  Result readMovingDays(const std::function<Result()>& read);
  void placeAccountLabel();
  void buildUi();
  void setupCashGrid(ui::SheetGrid* grid);
  void setupTransferGrid();

  DayVoucher shown_;
  QString fiscalStart_;
  QString entryLimit_;
  QString fiscalEnd_;
  QString cashAccount_;
  bool dayEdited_ = false;
  bool dayLoaded_ = false;
  shell::DaySheetChoices choices_;
  SheetLists lists_;
  ui::CellType patternCell_;
  ui::CellType accountCell_;
  ui::CellType descriptionCell_;
  QHash<QString, AccountInfo> accounts_;
  EditSnapshot receiptsSnapshot_;
  EditSnapshot paymentsSnapshot_;
  EditSnapshot transferSnapshot_;
  RowBefore beforeEdit_;
  bool totalsInRange_ = true;
  QWidget* labelStrip_ = nullptr;
  QLabel* lblRate_ = nullptr;
};

}  // namespace quilbo::entry
