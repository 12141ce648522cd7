#include "maintenance/backup_reader.h"

#include "ledger/row_writers.h"
#include "ledger/schema.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/record_file.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/dates.h"
#include "platform/ui/messages.h"

namespace quilbo::maintenance {

namespace {

const QString kProcedure = QStringLiteral("write_data_to_table");
constexpr int kOwnError = -1;

// Field positions (0-based) of the books record.
constexpr int kKisyu = 13;
constexpr int kKimatu = 14;
constexpr int kGkbn = 15;
constexpr int kNendosu = 18;

void RefreshBooksRecord(const QStringList& f, BooksRecordState* state) {
  const auto kisyu = dates::FromText(f.value(kKisyu));
  const auto kimatu = dates::FromText(f.value(kKimatu));
  if (!kisyu || !kimatu) throw db::DbError(kOwnError, QStringLiteral("账套信息的期首或期末不是有效的日期。"));
  db::Connection& c = db::DbConnection();
  c.exec(QStringLiteral("DELETE FROM WK_COMPANY"));
  c.exec(QStringLiteral("INSERT INTO WK_COMPANY SELECT * FROM T_COMP_MAIN WHERE CID = ?"), {Run().CurrentCID});
  Run().PeriodLabel = PeriodLabelOf(f.value(kGkbn), f.value(kNendosu), f.value(kKisyu));
  if (state) {
    state->kisyuDate = *kisyu;
    state->kimatuDate = *kimatu;
    if (state->captionsChanged) state->captionsChanged();
  }
}

}  // namespace

RowWriter RowWriterFor(int seqNo) {
  using namespace ledger;
  switch (seqNo) {
    case 1: return WriteKanjoTable;
    case 12: return WriteBKanjoTable;
    case 23: return WriteBKesansyoTable;
    default: break;
  }
  if (seqNo > 12 && seqNo < 23) seqNo -= 11;
  switch (seqNo) {
    case 2: return WriteCompanyTable;
    case 3: return WriteSiwakeTable;
    case 4: return WriteSiMeisaiTable;
    case 5: return WriteDayInputTable;
    case 6: return WriteSiPatternTable;
    case 7: return WriteDayToranTable;
    case 8: return WriteKisyuzanTable;
    case 9: return WriteHojoKamokuTable;
    case 10: return WriteTekiyoTable;
    case 11: return WriteTukisimeTable;
    default: return {};
  }
}

QString PeriodLabelOf(const QString& gkbn, const QString& nendosu, const QString& kisyu) {
  if (gkbn.trimmed() == QStringLiteral("1")) return QStringLiteral("第 ") + nendosu.trimmed() + QStringLiteral(" 期");
  return kisyu.left(4) + QStringLiteral(" 年度");
}

bool WriteDataToTable(const QString& path, const QString& table, int seqNo, int fieldCount, BooksRecordState* state) {
  try {
    if (fieldCount < 1 || fieldCount > kMaxRecordFields)
      throw db::DbError(kOwnError, QStringLiteral("字段数 %1 无效。").arg(fieldCount));
    const schema::Table& t = schema::Require(table);
    const RowWriter writer = RowWriterFor(seqNo);
    RecordFileReader reader(path, FormatOf(t, fieldCount));
    QStringList fields;
    while (reader.next(fields)) {
      if (!writer) continue;
      if (!writer(ledger::RowValues(fields), t.name)) {
        // A silent writer refuses only a key that already holds a row; the
        // others have shown their own box.
        if (seqNo == 7 || seqNo == 18) reader.reject(QStringLiteral("与已有的记录重复。"));
        reader.reject(QStringLiteral("记录无法写入表“%1”。").arg(t.name));
      }
      if (seqNo == 2) RefreshBooksRecord(fields, state);
    }
    return true;
  } catch (const RecordFileError& e) {
    ui::ShowStandardError(kOwnError, e.message(), kProcedure);
  } catch (const db::DbError& e) {
    ui::ShowStandardError(e.number(), e.text(), kProcedure);
  }
  return false;
}

}  // namespace quilbo::maintenance
