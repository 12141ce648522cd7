/*
 * Encodes text as four-digit character numbers through the character table and decodes it back,
 * chooses which fields of each catalogue row are coded or emptied, does the exact rate arithmetic,
 * and writes the export. The export opens one read snapshot and builds a codec from the stored
 * character table. WriteCatalogueFiles then calls WriteExportTable for each catalogue row, which
 * streams that row's table, empties or codes the listed fields and writes each record line. A
 * record that cannot be coded or written throws under write_data_to_text, and ExportEditionFiles
 * turns any Failure into its Result.
 */
#include "maintenance/edition_exchange.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <vector>

#include "ledger/schema.h"
#include "maintenance/backup_catalogue.h"
#include "maintenance/backup_writer.h"
#include "platform/db/connection.h"
#include "platform/db/result.h"
#include "platform/text/gbk.h"

namespace quilbo::maintenance {

namespace {

constexpr int kCodeWidth = 4;

// A record the export cannot write is reported under this procedure.
const QString kRecordProcedure = QStringLiteral("write_data_to_text");

// The characters of a text, a surrogate pair counting as one.
QStringList Characters(const QString& text) {
  QStringList out;
  for (qsizetype i = 0; i < text.size();) {
    // A high surrogate followed by a low one is taken as one character, so it matches one table
    // entry; a lone surrogate stands alone.
    const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    out << text.mid(i, len);
    i += len;
  }
  return out;
}

}  // namespace

CharacterCodec::CharacterCodec(ledger::CharacterTable table) : table_(std::move(table)) {
  // Numbers are 1-based (entry i gets i+1), so "0000" never names a character; for a character
  // listed twice, the first row's number is kept.
  for (int i = 0; i < table_.size(); ++i)
    if (!numbers_.contains(table_.chinese[i])) numbers_.insert(table_.chinese[i], i + 1);
}

std::optional<QString> CharacterCodec::encode(const QString& text, QString* missing) const {
  QString code;
  code.reserve(text.size() * kCodeWidth);
  for (const QString& ch : Characters(text)) {
    const auto it = numbers_.constFind(ch);
    if (it == numbers_.constEnd()) {
      if (missing) *missing = ch;
      return std::nullopt;
    }
    // Zero-padded to four digits: number 12 becomes "0012".
    code += QStringLiteral("%1").arg(it.value(), kCodeWidth, 10, QLatin1Char('0'));
  }
  return code;
}

std::optional<QString> CharacterCodec::decode(const QString& code, CharacterList list, QString* problem) const {
  auto refuse = [problem](const QString& why) -> std::optional<QString> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  // A five-digit code such as "00120" is refused before any group is read.
  if (code.size() % kCodeWidth != 0)
    return refuse(QStringLiteral("字符编码“%1”的位数不是 4 的倍数").arg(code));
  const QStringList& side = list == CharacterList::Chinese ? table_.chinese : table_.japanese;
  QString text;
  for (qsizetype i = 0; i < code.size(); i += kCodeWidth) {
    const QString group = code.mid(i, kCodeWidth);
    int number = 0;
    for (QChar ch : group) {
      // Every character is checked as a digit, so a sign or space inside a group is refused.
      if (ch < u'0' || ch > u'9') return refuse(QStringLiteral("字符编码“%1”含有非数字“%2”").arg(code, group));
      // The group accumulates left to right: "0345" gives 345.
      number = number * 10 + (ch.unicode() - u'0');
    }
    // Zero would index side[-1] below, and the constructor never hands out 0.
    if (number == 0) return refuse(QStringLiteral("字符编码“%1”含有“0000”（对照表中没有的字符）").arg(code));
    // With a side of 300 entries, "0300" gives side[299] and "0301" is refused.
    if (number > side.size())
      return refuse(QStringLiteral("字符编码“%1”的“%2”超出了字符对照表的 %3 个字符").arg(code, group).arg(side.size()));
    text += side[number - 1];
  }
  return text;
}

// Field numbers are 1-based, matched against i+1 in WriteExportTable; paired cases differ by 11,
// as the books record's T_002 and archived T_013 do.
QSet<int> CodedFields(int seqNo) {
  switch (seqNo) {
    case 2:
    case 13:
      return {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21};
    case 4:
    case 15:
      return {30};
    case 5:
    case 16:
      return {3};
    case 6:
    case 17:
      return {4, 5, 7};
    case 9:
    case 20:
      return {5};
    case 10:
    case 21:
      return {3};
    default:
      return {};
  }
}

QSet<int> EmptiedFields(int seqNo) {
  switch (seqNo) {
    case 1:
      return {3, 4};
    case 8:
    case 19:
      return {4};
    case 12:
      return {5};
    default:
      return {};
  }
}

std::optional<Rate> ParseRate(const QString& text) {
  // Blank text is a zero rate, not a refusal.
  if (text.trimmed().isEmpty()) return Rate();
  const std::optional<Rate> r = Money::parse(text);
  if (!r || r->isNegative()) return std::nullopt;
  return r;
}

Rate RateFactor(Rate rate) {
  // A zero or negative rate gives 0 instead of dividing by zero.
  if (rate.raw() <= 0) return Rate();
  // 100 / rate: 100 * scale * scale / raw ten-thousandths.
  const __int128 numerator = static_cast<__int128>(100) * Money::kScale * Money::kScale;
  return Rate::fromRaw(DivideHalfEven(numerator, rate.raw()));
}

std::optional<Money> ConvertByRate(Money amount, Rate rate) {
  if (rate.raw() <= 0) return std::nullopt;
  const __int128 numerator = static_cast<__int128>(amount.raw()) * Money::kScale;
  // The range check uses the truncated quotient, one short of the int64 limits, because half-even
  // rounding moves it by at most one.
  const __int128 q = numerator / rate.raw();
  // The quotient before rounding already decides whether it fits.
  if (q > static_cast<__int128>(INT64_MAX) - 1 || q < static_cast<__int128>(INT64_MIN) + 1) return std::nullopt;
  return Money::fromRaw(DivideHalfEven(numerator, rate.raw()));
}

// ---------------------------------------------------------------------------
// The export.

namespace {

QString ExportSelect(const CatalogueRow& row, const schema::Table& t) {
  // Catalogue row 1 is read without a set filter; later rows bind cid (see params below).
  QString sql = SelectStatement(t, row.fieldCount, row.seqNo > 1);
  if (row.seqNo == 3 || row.seqNo == 14) sql += QStringLiteral(" ORDER BY DENCODE");
  if (row.seqNo == 4 || row.seqNo == 15) sql += QStringLiteral(" ORDER BY DENCODE, DENMENO");
  return sql;
}

// Every row of the catalogue row's table as one exchange line, through the
// record-line writer of every record file.
qint64 WriteExportTable(const QString& cid, db::Connection& c, const CatalogueRow& row, const schema::Table& t,
                        const CharacterCodec& codec, QFile& file, text::GbkEncoder& encoder) {
  const QSet<int> coded = CodedFields(row.seqNo);
  const QSet<int> emptied = EmptiedFields(row.seqNo);
  QVariantList params;
  if (row.seqNo > 1) params << cid;
  db::Reader r = c.stream(ExportSelect(row, t), params);
  RecordLineWriter lines(t, file, encoder, QStringLiteral("导出文件"));
  QStringList fields;
  QString missing;
  while (r.next()) {
    // lines() counts the lines already written, so this is the 1-based number of the record named
    // in the error.
    const qint64 rowNumber = lines.lines() + 1;
    fields.clear();
    for (int i = 0; i < row.fieldCount; ++i) {
      const int field = i + 1;
      // An emptied field is written as empty text without reading its value.
      if (emptied.contains(field)) {
        fields << QString();
        continue;
      }
      const QString v = FieldText(r.value(i), t.columns[i].kind);
      if (!coded.contains(field)) {
        fields << v;
        continue;
      }
      std::optional<QString> code = codec.encode(v, &missing);
      if (!code)
        throw Failure(kOwnError, QStringLiteral("表“%1”第 %2 行的“%3”列“%4”含有字符对照表中没有的字符“%5”，无法导出。")
                              .arg(t.name)
                              .arg(rowNumber)
                              .arg(t.columns[i].name, v, missing),
                      kRecordProcedure);
      fields << *code;
    }
    // write returns empty text on success, otherwise the refusal to report.
    if (const QString refusal = lines.write(fields); !refusal.isEmpty())
      throw Failure(kOwnError, refusal, kRecordProcedure);
  }
  return lines.lines();
}

}  // namespace

Result ExportEditionFiles(const QString& cid, const QString& folder) {
  try {
    db::Connection& c = db::DbConnection();
    text::GbkEncoder encoder;
    // Checked before any file is made, so a missing encoder leaves the folder untouched.
    if (!encoder.isValid()) throw Failure(kOwnError, QStringLiteral("系统不支持 GBK 编码。"));
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
      throw Failure(kOwnError, QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(folder)));
    // One state of the books for every file, as the backup reads it.
    db::ReadSnapshot snapshot(c);
    const CharacterCodec codec(ledger::ReadCharacterTable(c));
    const QString unconfirmed =
        WriteCatalogueFiles(c, snapshot, folder, CurrentSetHeader(cid, SetKind::Exchange), BackupRows::All,
                            [&](const CatalogueRow& row, const schema::Table& t, QFile& file) {
                              return WriteExportTable(cid, c, row, t, codec, file, encoder);
                            });
    return Written(unconfirmed, QStringLiteral("cmdBackUp_Click"));
  } catch (const Failure& e) {
    // Another program holds the file: nothing was written; the screen asks
    // to try again (Result::error).
    return Result::error(e, QStringLiteral("cmdBackUp_Click"));
  }
}

}  // namespace quilbo::maintenance
