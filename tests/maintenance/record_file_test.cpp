/*
 * Checks the reader for quoted, comma-separated record files, and the loader that writes such
 * files into database tables, using files written to a temporary folder. The RecordFiles fixture
 * writes raw bytes under a file name and reads them back. It returns the records read so far
 * together with any RecordFileError message. The tests cover exact reads, field and text limits,
 * per-line damage messages, date, month and number checks, and streaming with a per-record check.
 * ReaderIntoTables adds a test database with set "01" current and drives WriteDataToTable. For the
 * books record, BooksRecordState is filled at once, but the period label and captions change only
 * after a BooksChange commit and end.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "maintenance/backup_writer.h"
#include "fixtures/result_texts.h"
#include "fixtures/test_database.h"
#include "ledger/books_change.h"
#include "ledger/books_record.h"
#include "ledger/schema.h"
#include "maintenance/backup_reader.h"
#include "maintenance/record_file.h"
#include "platform/core/run_state.h"
#include "platform/db/connection.h"
#include "platform/text/gbk.h"

using namespace quilbo;
using quilbo::testing::ResultTexts;
using maintenance::FieldKind;
using maintenance::RecordFileError;
using maintenance::RecordFormat;

namespace {

class RecordFiles : public ::testing::Test {
 protected:
  // Truncates any earlier file of that name, so each call replaces the previous content. The
  // default name "T_010.txt" is the one every expected fault message below quotes. If the open
  // fails, the failure is recorded but the path is still returned, so the read then reports its
  // own fault.
  QString write(const QByteArray& bytes, const QString& name = QStringLiteral("T_010.txt")) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
  // Every record of the file, or the fault's message.
  QList<QStringList> readAll(const QByteArray& bytes, const RecordFormat& format, QString* fault = nullptr) {
    // Records read before a fault stay in out, so a caller gets both the partial list and the
    // message.
    QList<QStringList> out;
    try {
      maintenance::RecordFileReader r(write(bytes), format);
      QStringList fields;
      while (r.next(fields)) out << fields;
    } catch (const RecordFileError& e) {
      // With a null fault pointer the message is dropped, and only the returned records show that
      // something went wrong.
      if (fault) *fault = e.message();
    }
    return out;
  }
  // Each test gets a fresh folder, which is removed with the fixture.
  QTemporaryDir dir;
};

// Three fields, kinds Text, Number, Text; the field count and the kinds list must agree.
RecordFormat Three() { return RecordFormat{3, {FieldKind::Text, FieldKind::Number, FieldKind::Text}}; }

}  // namespace

TEST_F(RecordFiles, GoodFilesReadExactly) {
  struct Case {
    QByteArray bytes;
    QList<QStringList> records;
  };
  const QByteArray gbk = text::ToGbk(u"银行, 存款  往来€");
  // An empty file gives no records and no fault; the GBK case checks that bytes decode back to the
  // exact text.
  const Case cases[] = {
      {"", {}},
      {"\"01\",\"1500\",\"a\"\r\n", {{"01", "1500", "a"}}},
      // Commas and blanks inside quotes, empty fields, GBK text.
      {"\"01\",\"-12.25\",\"" + gbk + "\"\r\n\"\",\"\",\"\"\r\n",
       {{"01", "-12.25", QStringLiteral("银行, 存款  往来€")}, {"", "", ""}}},
      // Unquoted fields run to the comma or the line end.
      {"01,0, x \r\n", {{"01", "0", " x "}}},
      // A line break inside quotes is data.
      {"\"01\",\"0\",\"a\r\nb\"\r\n", {{"01", "0", "a\r\nb"}}},
  };
  for (const Case& c : cases) {
    QString fault;
    // On failure the case's bytes are printed in hex to identify it.
    EXPECT_EQ(readAll(c.bytes, Three(), &fault), c.records) << c.bytes.toHex().toStdString();
    EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
  }
}

// The longest free text a screen accepts comes back from every file kind:
// as GBK text in a backup or month file, and as four digits per character
// in an exchange file.
TEST_F(RecordFiles, TheLongestTextTheScreensAcceptIsReadBack) {
  // The three fields are plain ASCII, the two-byte GBK character 会 repeated chars/2 times (so the
  // same byte count), and chars*4 digits.
  const int chars = schema::kMaxFreeTextBytes;  // all ASCII: one byte and one character each
  for (const QByteArray& field : {QByteArray(chars, 'a'), QByteArray(chars / 2, 'x').replace("x", text::ToGbk(u"会")),
                                  QByteArray(chars * 4, '1')}) {
    QString fault;
    const QList<QStringList> records = readAll("\"01\",\"0\",\"" + field + "\"\r\n", Three(), &fault);
    EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
    ASSERT_EQ(records.size(), 1);
    // Comparing after re-encoding to GBK checks the bytes survived, not just the length.
    EXPECT_EQ(text::ToGbk(records[0][2]), field);
  }
}

// Each case gives the bytes, the 1-based line the fault must name, and a fragment of the reason.
TEST_F(RecordFiles, DamagedFilesNameLineAndReason) {
  struct Case {
    QByteArray bytes;
    int line;
    const char* reason;
  };
  const QByteArray good = "\"01\",\"1\",\"a\"\r\n";
  const Case cases[] = {
      {good + "\"01\",\"1\"\r\n", 2, "字段数为 2 个，应为 3 个"},
      {good + good + "\"01\",\"1\",\"a\",\"b\"\r\n", 3, "字段数多于 3 个"},
      {good + "\"01\",\"1\",\"a\"", 2, "最后一条记录不完整"},       // cut before CR LF
      {good + "\"01\",\"1\",\"a\"\r", 2, "最后一条记录不完整"},     // cut between CR and LF
      {good + "\"01\",\"1\",\"a", 2, "引号没有闭合"},               // cut inside a field
      {good + "\"01\",\"1\",", 2, "最后一条记录不完整"},           // cut after a comma
      {good + "\"01\",\"1\"x,\"a\"\r\n", 2, "第 2 个字段的引号之后只能是逗号或行尾"},
      {good + "\"01\",\"1\",\"say \"hi\"\"\r\n", 2, "第 3 个字段的引号之后"},
      {good + "01,1,a\"b\r\n", 2, "第 3 个字段中有多余的引号"},
      {good + "\"01\",\"1\",\"a\"\n", 2, "行尾不是 CR LF"},
      {good + "\"01\",\"1\",\"a\"\rX", 2, "行尾不是 CR LF"},
      {good + "\"01\",\"1\",\"a\xff\"\r\n", 2, "第 3 个字段含有无效的 GBK 字符"},
      {good + "\"01\",\"1\",\"\xb0\"\r\n", 2, "第 3 个字段含有无效的 GBK 字符"},  // lead byte alone
      {good + "\"01\",\"1x\",\"a\"\r\n", 2, "第 2 个字段“1x”不是有效的数值"},
      {good + "\"01\",\"1,000\",\"a\"\r\n", 2, "不是有效的数值"},
      {good + "\r\n", 2, "字段数为 1 个"},  // a blank line
      {QByteArray(70000, 'a'), 1, "字段过长"},
  };
  for (const Case& c : cases) {
    QString fault;
    readAll(c.bytes, Three(), &fault);
    // The message opens with the file name in Chinese quotes and the line number.
    EXPECT_TRUE(fault.startsWith(QStringLiteral("文件“T_010.txt”第 %1 行：").arg(c.line))) << fault.toStdString();
    EXPECT_TRUE(fault.contains(QString::fromUtf8(c.reason))) << fault.toStdString() << " / " << c.reason;
  }
}

// A field is read up to 65,536 bytes, quoted or plain; one byte more is a
// damaged file.
TEST_F(RecordFiles, AFieldOfAtMost65536BytesIsRead) {
  // The surrounding quotes do not count: a quoted field of 65,536 bytes plus two quotes is still
  // read.
  for (const bool quoted : {true, false}) {
    for (const qsizetype size : {qsizetype(65536), qsizetype(65537)}) {
      SCOPED_TRACE(::testing::Message() << (quoted ? "quoted " : "plain ") << size);
      const QByteArray value(size, 'a');
      const QByteArray field = quoted ? "\"" + value + "\"" : value;
      QString fault;
      const auto records = readAll("\"01\",\"1\"," + field + "\r\n", Three(), &fault);
      // The test assumes kMaxFieldBytes equals the 65,536 used in the loop.
      if (size == maintenance::kMaxFieldBytes) {
        ASSERT_EQ(records.size(), 1) << fault.toStdString();
        EXPECT_EQ(records[0][2].size(), size);
      } else {
        EXPECT_TRUE(records.isEmpty());
        EXPECT_EQ(fault, QStringLiteral("文件“T_010.txt”第 1 行：字段过长。"));
      }
    }
  }
}

TEST_F(RecordFiles, DateMonthAndNumberColumnsAreChecked) {
  const RecordFormat f{3, {FieldKind::Date, FieldKind::Month, FieldKind::Number}};
  struct Case {
    const char* date;
    const char* month;
    const char* number;
    bool good;
  };
  // 2024/02/29 is a real leap day while 2023/02/29 is not; month 00 and empty fields pass; an
  // unpadded day, month 13, a dash, a leading blank and letters fail.
  const Case cases[] = {
      {"2024/02/29", "2024/00", "-0.0001", true}, {"", "", "", true},
      {"2023/02/29", "2024/01", "0", false},      {"2024/2/1", "2024/01", "0", false},
      {"2024/01/01", "2024/13", "0", false},      {"2024/01/01", "2024-01", "0", false},
      {"2024/01/01", "2024/01", " 1", false},     {"2024/01/01", "2024/01", "abc", false},
  };
  for (const Case& c : cases) {
    QString fault;
    const QByteArray line = QByteArray("\"") + c.date + "\",\"" + c.month + "\",\"" + c.number + "\"\r\n";
    const auto records = readAll(line, f, &fault);
    EXPECT_EQ(records.size(), c.good ? 1 : 0) << line.toStdString();
    EXPECT_EQ(fault.isEmpty(), c.good) << line.toStdString() << fault.toStdString();
  }
  // The registry gives the kinds by column.
  const RecordFormat siwake = maintenance::FormatOf(schema::Require(u"T_SIWAKE"), 9);
  EXPECT_EQ(siwake.kinds[3], FieldKind::Date);
  EXPECT_EQ(siwake.kinds[6], FieldKind::Amount);
  EXPECT_EQ(siwake.kinds[8], FieldKind::Number);
  EXPECT_EQ(siwake.kinds[1], FieldKind::Text);
}

TEST_F(RecordFiles, StreamsLargeFilesAndChecksEachRecordBeforeTheNext) {
  // More than one read chunk, with Chinese text across the chunk borders.
  QByteArray bytes;
  // 5,000 records span more than one read chunk, so multi-byte characters fall across chunk
  // borders.
  for (int i = 0; i < 5000; ++i)
    bytes += "\"01\",\"" + QByteArray::number(i) + "\",\"" + text::ToGbk(u"摘要，现金") + "\"\r\n";
  const QString path = write(bytes);
  QList<qint64> lines;
  EXPECT_EQ(maintenance::ReadRecordFile(path, Three(),
                                        [&](const QStringList& f, qint64 line) {
                                          // Field 1 holds i, written on line i+1, so the
                                          // callback's line is 1-based.
                                          EXPECT_EQ(f[1].toLongLong() + 1, line);
                                          EXPECT_EQ(f[2], QStringLiteral("摘要，现金"));
                                          lines << line;
                                          // An empty string accepts the record; the call returns
                                          // the count read, 5,000.
                                          return QString();
                                        }),
            5000);
  EXPECT_EQ(lines.size(), 5000);

  // A check refuses a record: the message names that record's line.
  try {
    maintenance::ReadRecordFile(path, Three(), [](const QStringList& f, qint64) {
      return f[1] == u"4321" ? QStringLiteral("不是本账套的数据。") : QString();
    });
    FAIL() << "refused record passed";
  } catch (const RecordFileError& e) {
    EXPECT_EQ(e.line(), 4322);
    EXPECT_EQ(e.message(), QStringLiteral("文件“T_010.txt”第 4322 行：不是本账套的数据。"));
  }

  // A missing file is a fault of the file as a whole.
  try {
    maintenance::ReadRecordFile(dir.filePath("T_099.txt"), Three());
    FAIL() << "missing file read";
  } catch (const RecordFileError& e) {
    EXPECT_EQ(e.line(), 0);
    EXPECT_EQ(e.message(), QStringLiteral("文件“T_099.txt”：文件不存在。"));
  }
}

namespace {

class ReaderIntoTables : public RecordFiles {
 protected:
  // The database member is built before SetUp, which makes set "01" current for the loader's CID
  // argument.
  void SetUp() override { quilbo::Run().CurrentCID = QStringLiteral("01"); }
  quilbo::testing::TestDatabase t;
};

}  // namespace

TEST_F(ReaderIntoTables, WritesEachRecordIntoTheNamedTable) {
  // The second record has an empty text, which must be stored as an empty string.
  const QString path = write("\"01\",\"001\",\"" + text::ToGbk(u"购入 文具，纸张") + "\"\r\n\"01\",\"002\",\"\"\r\n");
  QStringList boxes;  // what the screens would show
  // Collects what each Result would show in a box, and passes its ok() back.
  const auto shown = [&](const Result& r) {
    boxes << ResultTexts(r);
    return r.ok();
  };
  // The same file into the working table and into its archive twin.
  ASSERT_TRUE(shown(maintenance::WriteDataToTable(quilbo::Run().CurrentCID, path, "T_TEKIYO", 10, 3)));
  ASSERT_TRUE(shown(maintenance::WriteDataToTable(quilbo::Run().CurrentCID, path, "BT_TEKIYO", 21, 3)));
  for (const char* table : {"T_TEKIYO", "BT_TEKIYO"}) {
    db::Reader r = t.connection().read(QStringLiteral("SELECT TEKINO, TENAME FROM %1 ORDER BY TEKINO").arg(table));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text(1), QStringLiteral("购入 文具，纸张"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.text(1), QString());
    EXPECT_FALSE(r.next());
  }
  // An empty file writes nothing and succeeds.
  ASSERT_TRUE(shown(maintenance::WriteDataToTable(quilbo::Run().CurrentCID, write(""), "T_TEKIYO", 10, 3)));
  // A successful load shows no box at all.
  EXPECT_TRUE(boxes.isEmpty());

  // Empty amount fields are 0; amounts keep four decimals.
  const QString kisyuzan = write("\"01\",\"777\",\"100\",\"测试\",\"-1234.5678\",\"\",\"Y\",\"\",\"N\",\"\",\"\"\r\n");
  ASSERT_TRUE(shown(maintenance::WriteDataToTable(quilbo::Run().CurrentCID, kisyuzan, "T_KISYUZAN", 8, 11)));
  db::Reader r = t.connection().read("SELECT KISYUZAN, JUN, RATE FROM T_KISYUZAN WHERE CID='01' AND KOCODE='777'");
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.integer(0), -12345678);
  EXPECT_EQ(r.integer(1), 0);
  EXPECT_EQ(r.integer(2), 0);
}

TEST_F(ReaderIntoTables, AFaultShowsTheStandardBoxWithFileLineAndReason) {
  const QString path = write("\"01\",\"001\",\"a\"\r\n\"01\",\"002\"\r\n");
  const Result r = maintenance::WriteDataToTable(quilbo::Run().CurrentCID, path, "T_TEKIYO", 10, 3);
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(ResultTexts(r).size(), 1);
  // The reader's message is wrapped by StandardErrorText with code -1 and the source name
  // write_data_to_table.
  EXPECT_EQ(ResultTexts(r)[0],
            db::StandardErrorText(-1, QStringLiteral("文件“T_010.txt”第 2 行：字段数为 2 个，应为 3 个。"),
                                  QStringLiteral("write_data_to_table")));
  // A table that is not ours reaches no statement.
  const Result foreign =
      maintenance::WriteDataToTable(quilbo::Run().CurrentCID, path, "T_TEKIYO; DROP TABLE T_KANJO", 10, 3);
  EXPECT_FALSE(foreign.ok());
  ASSERT_EQ(ResultTexts(foreign).size(), 1);
  EXPECT_TRUE(ResultTexts(foreign)[0].endsWith(QStringLiteral("(write_data_to_table)")));
  EXPECT_TRUE(t.connection().scalar("SELECT COUNT(*) FROM T_KANJO").isValid());
}

TEST_F(ReaderIntoTables, BooksRecordRefreshesWorkCopyPeriodAndCaptions) {
  // The books record of set 01 as the writer stores it, with the fiscal
  // kind and period number varied.
  struct Case {
    const char* gkbn;
    const char* nendosu;
    const char* kisyu;
    QString label;
  };
  const Case cases[] = {
      {"1", "3", "2009/04/01", QStringLiteral("第 3 期")},
      {"0", "1", "2009/04/01", QStringLiteral("2009年度")},
  };
  for (const Case& c : cases) {
    // 27 fields: index 13 is the start date, 14 the end date, 15 the fiscal kind and 18 the period
    // number. Kind "1" labels by period number ("第 3 期"), and kind "0" labels by the start year
    // ("2009年度").
    QStringList f = {"01", "测试账套", "", "", "", "", "", "", "", "", "", "", "0", c.kisyu, "2010/03/31", c.gkbn,
                     "", "0", c.nendosu, "", "", "2009/04", "", "0", "", "004", "0"};
    const QString path = write(text::ToGbk(maintenance::RecordLine(f)), "T_002.txt");
    // The set's existing books row is removed so the load writes afresh.
    t.connection().exec("DELETE FROM T_COMP_MAIN WHERE CID='01'");
    int captions = 0;
    maintenance::BooksRecordState state;
    const QMetaObject::Connection counted = QObject::connect(&ledger::BooksRecordEvents::instance(),
                                                             &ledger::BooksRecordEvents::changed, [&] { ++captions; });
    const Result r = maintenance::WriteDataToTable(quilbo::Run().CurrentCID, path, "T_COMP_MAIN", 2, 27, &state);
    ASSERT_TRUE(r.ok()) << ResultTexts(r).join("\n").toStdString();
    EXPECT_EQ(state.kisyuDate, QDate(2009, 4, 1));
    EXPECT_EQ(state.kimatuDate, QDate(2010, 3, 31));
    // The period and the captions wait for the caller's commit.
    EXPECT_EQ(captions, 0);
    // Committing and ending a BooksChange on set 01 applies the pending period and emits changed
    // once.
    ledger::BooksChange change(QStringLiteral("01"), QStringLiteral("test"));
    change.commit();
    const Result committed = change.end();
    ASSERT_TRUE(committed.ok()) << ResultTexts(committed).join("\n").toStdString();
    EXPECT_EQ(quilbo::Run().PeriodLabel, c.label);
    EXPECT_EQ(captions, 1);
    // The lambda holds a reference to this iteration's counter, so it must be disconnected before
    // the counter goes out of scope.
    QObject::disconnect(counted);
    // The work copy is refreshed to one row holding the loaded company name.
    EXPECT_EQ(t.connection().scalar("SELECT COMPANY FROM WK_COMPANY").toString(), QStringLiteral("测试账套"));
    EXPECT_EQ(t.connection().scalar("SELECT COUNT(*) FROM WK_COMPANY").toInt(), 1);
  }
  // The archived books record (SEQNO 13) changes neither.
  quilbo::Run().PeriodLabel = QStringLiteral("unchanged");
  t.connection().exec("DELETE FROM BT_COMP_MAIN");
  const Result archived =
      maintenance::WriteDataToTable(quilbo::Run().CurrentCID, dir.filePath("T_002.txt"), "BT_COMP_MAIN", 13, 27);
  ASSERT_TRUE(archived.ok()) << ResultTexts(archived).join("\n").toStdString();
  EXPECT_EQ(quilbo::Run().PeriodLabel, QStringLiteral("unchanged"));
}
