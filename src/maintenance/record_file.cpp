/*
 * Reads record-line files through a 64 KiB buffer and splits each CR LF-ended line into fields,
 * each decoded as GBK and checked against the kind FormatOf gives its column. next drives the
 * parse through peek and get, which refill the buffer through fill; fill also feeds every chunk to
 * a SHA-256 and, at the end of the file, compares it with the expected sum. A fault throws
 * RecordFileError: fail names the line being read, reject the line of the last record.
 * ReadRecordFile runs next and a caller's check in a loop and counts the records.
 */
#include "maintenance/record_file.h"

#include <QFileInfo>

#include <cerrno>

#include "ledger/amount_range.h"
#include "platform/core/system_error.h"
#include "platform/text/dates.h"
#include "platform/text/money.h"

namespace quilbo::maintenance {

namespace {

constexpr qsizetype kChunk = 64 * 1024;

// GBK's byte structure: ASCII, 0x80 (the euro sign of code page 936), or a
// lead byte 0x81-0xFE with a trail byte 0x40-0xFE other than 0x7F. The
// decoder checks that the pair names a character.
bool WellFormedGbk(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char b = p[i];
    if (b <= 0x80) continue;
    // A lead byte with nothing after it is a cut-off pair.
    if (b == 0xFF || i + 1 >= n) return false;
    const unsigned char t = p[++i];
    if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
  }
  return true;
}

bool IsAscii(const QByteArray& bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool ValidMonth(const QString& s) {
  if (s.size() != 7 || s[4] != u'/') return false;
  for (int i : {0, 1, 2, 3, 5, 6})
    if (!s[i].isDigit() || s[i].unicode() > u'9') return false;
  const int month = s.mid(5, 2).toInt();
  return month >= 0 && month <= 12;
}

QString Shown(const QString& value) {
  // A field is shown in a message as the user would look for it; a very
  // long one is cut.
  return value.size() > 40 ? value.left(40) + QStringLiteral("…") : value;
}

}  // namespace

RecordFormat FormatOf(const schema::Table& table, int fieldCount) {
  RecordFormat f;
  f.fieldCount = fieldCount;
  // Fields past the table's columns get no kind, so checkKind treats them as Text.
  for (int i = 0; i < fieldCount && i < table.columnCount(); ++i) {
    switch (table.columns[i].kind) {
      case schema::Kind::Date: f.kinds.push_back(FieldKind::Date); break;
      case schema::Kind::Month: f.kinds.push_back(FieldKind::Month); break;
      case schema::Kind::Amount:
        f.kinds.push_back(ledger::HoldsSingleAmounts(table.name) ? FieldKind::SingleAmount : FieldKind::Amount);
        break;
      case schema::Kind::Rate:
      case schema::Kind::Integer: f.kinds.push_back(FieldKind::Number); break;
      default: f.kinds.push_back(FieldKind::Text); break;
    }
  }
  return f;
}

namespace {

QString RecordFileMessage(const QString& file, qint64 line, const QString& reason) {
  // A line of 0 marks a fault of the whole file, so the message carries no line number.
  if (line > 0) return QStringLiteral("文件“%1”第 %2 行：%3").arg(file).arg(line).arg(reason);
  return QStringLiteral("文件“%1”：%2").arg(file, reason);
}

}  // namespace

RecordFileError::RecordFileError(QString file, qint64 line, QString reason)
    : Failure(kOwnError, RecordFileMessage(file, line, reason)),
      file_(std::move(file)),
      line_(line),
      reason_(std::move(reason)) {}

QString ChangedSinceCheck() {
  return QStringLiteral("文件在检查之后被改动（现在的内容与检查过的不同），数据没有读入。请等文件的复制或同步完成后再试。");
}

RecordFileReader::RecordFileReader(const QString& path, RecordFormat format, FileSum* sum)
    : name_(QFileInfo(path).fileName()), format_(std::move(format)), file_(path), decoder_("GBK"), sum_(sum) {
  if (format_.fieldCount < 1) throw RecordFileError(name_, 0, QStringLiteral("字段数无效。"));
  if (!QFileInfo::exists(path)) throw RecordFileError(name_, 0, QStringLiteral("文件不存在。"));
  if (!QFileInfo(path).isFile()) throw RecordFileError(name_, 0, QStringLiteral("不是文件。"));
  if (!file_.open(QIODevice::ReadOnly))
    throw RecordFileError(name_, 0, QStringLiteral("无法读取文件：%1。").arg(SystemErrorText(errno)));
  if (!decoder_.isValid()) throw RecordFileError(name_, 0, QStringLiteral("系统不支持 GBK 编码。"));
}

// Uses lineNo_, the line of the byte about to be read, so a parse fault names where the parse
// stopped.
void RecordFileReader::fail(const QString& reason) const { throw RecordFileError(name_, lineNo_, reason); }

// Uses recordLine_, so a caller's refusal names the line where the record began.
void RecordFileReader::reject(const QString& reason) const { throw RecordFileError(name_, recordLine_, reason); }

bool RecordFileReader::fill() {
  if (eof_) return false;
  // errno is cleared first so that err reflects this read only.
  errno = 0;
  buffer_ = file_.read(kChunk);
  const int err = errno;
  pos_ = 0;
  if (buffer_.isEmpty()) {
    if (file_.error() != QFileDevice::NoError)
      throw RecordFileError(name_, lineNo_, QStringLiteral("读取文件失败：%1。").arg(SystemErrorText(err)));
    // The flag stops later calls from reading again, so the hash result is taken and compared only
    // once. A mismatch therefore surfaces as a throw from next instead of a false.
    eof_ = true;
    if (sum_) {
      sum_->read = hash_.result().toHex();
      if (!sum_->expected.isEmpty() && sum_->read != sum_->expected)
        throw RecordFileError(name_, 0, sum_->reason.isEmpty() ? ChangedSinceCheck() : sum_->reason);
    }
    return false;
  }
  if (sum_) hash_.addData(buffer_);
  return true;
}

int RecordFileReader::peek() {
  if (pos_ >= buffer_.size() && !fill()) return -1;
  // Returns the byte as 0 to 255, so -1 can stand for the end of the file.
  return static_cast<unsigned char>(buffer_[pos_]);
}

int RecordFileReader::get() {
  const int b = peek();
  if (b >= 0) {
    ++pos_;
    // lineNo_ counts consumed LFs, including those inside quoted fields.
    if (b == '\n') ++lineNo_;
  }
  return b;
}

QString RecordFileReader::decodeField(const QByteArray& bytes, int index) {
  // Pure ASCII skips the decoder. Other bytes must pass the structure test, then decode with a
  // fresh state and contain no replacement character.
  if (IsAscii(bytes)) return QString::fromLatin1(bytes);
  if (WellFormedGbk(bytes)) {
    decoder_.resetState();
    QString s = decoder_.decode(bytes);
    if (!decoder_.hasError() && !s.contains(QChar::ReplacementCharacter)) return s;
  }
  fail(QStringLiteral("第 %1 个字段含有无效的 GBK 字符。").arg(index + 1));
}

void RecordFileReader::checkKind(const QString& value, int index) const {
  const FieldKind kind = index < int(format_.kinds.size()) ? format_.kinds[index] : FieldKind::Text;
  // An empty value passes for every kind.
  if (value.isEmpty() || kind == FieldKind::Text) return;
  bool ok = true;
  QString what;
  switch (kind) {
    case FieldKind::Date:
      ok = dates::FromText(value).has_value();
      what = QStringLiteral("日期");
      break;
    case FieldKind::Month:
      ok = ValidMonth(value);
      what = QStringLiteral("年月");
      break;
    case FieldKind::Number:
    case FieldKind::Amount:
    case FieldKind::SingleAmount: {
      const std::optional<Money> m = Money::parse(value);
      // Text that Money::parse accepts is still refused with a comma or with blanks around it. For
      // example, " 12" fails because trimming changes it.
      ok = m.has_value() && !value.contains(u',') && value.trimmed() == value;
      what = QStringLiteral("数值");
      // Checked where every amount from a file passes, so that the refusal
      // names the file, the line and the field; only the set's turnover,
      // a sum over many records, is checked once its rows are in.
      const QString field = QStringLiteral("第 %1 个字段“%2”").arg(index + 1).arg(Shown(value));
      if (ok && kind == FieldKind::Amount && !m->withinTotalRange())
        fail(ledger::OutOfRangeText(field, Money::totalLimit()));
      if (ok && kind == FieldKind::SingleAmount && !m->withinAmountRange())
        fail(ledger::OutOfRangeText(field, Money::amountLimit()));
      break;
    }
    case FieldKind::Text: break;
  }
  if (!ok) fail(QStringLiteral("第 %1 个字段“%2”不是有效的%3。").arg(index + 1).arg(Shown(value), what));
}

bool RecordFileReader::next(QStringList& fields) {
  fields.clear();
  // A record that would start at the end of the file is a clean end. Reaching it has already run
  // fill's sum check.
  if (peek() < 0) return false;
  recordLine_ = lineNo_;
  const int n = format_.fieldCount;
  auto tooMany = [&] { fail(QStringLiteral("字段数多于 %1 个。").arg(n)); };
  auto cutOff = [&] { fail(QStringLiteral("最后一条记录不完整（文件在行尾之前结束）。")); };
  for (;;) {
    // One field.
    field_.clear();
    int b = peek();
    // A quoted field runs to the next quote, with no escaped quotes, and may hold commas and line
    // ends. With a field count of 2, "a,b",c CR LF gives the fields a,b and c.
    if (b == '"') {
      get();
      for (;;) {
        b = get();
        if (b < 0) fail(QStringLiteral("引号没有闭合（文件在记录中间结束）。"));
        if (b == '"') break;
        if (field_.size() >= kMaxFieldBytes) fail(QStringLiteral("字段过长。"));
        field_.append(char(b));
      }
      b = peek();
      if (b >= 0 && b != ',' && b != '\r' && b != '\n')
        fail(QStringLiteral("第 %1 个字段的引号之后只能是逗号或行尾。").arg(fields.size() + 1));
    } else {
      for (;;) {
        b = peek();
        if (b < 0 || b == ',' || b == '\r' || b == '\n') break;
        if (b == '"') fail(QStringLiteral("第 %1 个字段中有多余的引号。").arg(fields.size() + 1));
        if (field_.size() >= kMaxFieldBytes) fail(QStringLiteral("字段过长。"));
        field_.append(char(get()));
      }
    }
    // An extra field is refused by count before its bytes are decoded or checked.
    if (fields.size() >= n) tooMany();
    const QString value = decodeField(field_, int(fields.size()));
    checkKind(value, int(fields.size()));
    fields << value;

    // What ends it.
    b = get();
    if (b == ',') continue;
    if (b < 0) cutOff();
    if (b == '\n') {
      // get has already counted the bare LF, so the count is stepped back to name the line that LF
      // ends.
      --lineNo_;
      fail(QStringLiteral("行尾不是 CR LF。"));
    }
    // b == '\r'
    b = get();
    if (b < 0) cutOff();
    if (b != '\n') fail(QStringLiteral("行尾不是 CR LF。"));
    break;
  }
  if (fields.size() != n) {
    // The CR LF moved lineNo_ to the next line, so the count is reset to name the short record's
    // own line. With 3 fields expected, a line holding two fields reports "2, should be 3" there.
    lineNo_ = recordLine_;
    fail(QStringLiteral("字段数为 %1 个，应为 %2 个。").arg(fields.size()).arg(n));
  }
  return true;
}

void ReadToEnd(RecordFileReader& reader) {
  QStringList fields;
  // Reading through to the end makes fill compare the checksum.
  while (reader.next(fields)) {
  }
}

qint64 ReadRecordFile(const QString& path, const RecordFormat& format, const RecordCheck& check, FileSum* sum) {
  RecordFileReader reader(path, format, sum);
  QStringList fields;
  qint64 count = 0;
  while (reader.next(fields)) {
    if (check) {
      // reader.line() is the record's first line, and a non-empty reason throws through reject
      // before the record is counted.
      const QString reason = check(fields, reader.line());
      if (!reason.isEmpty()) reader.reject(reason);
    }
    ++count;
  }
  return count;
}

}  // namespace quilbo::maintenance
