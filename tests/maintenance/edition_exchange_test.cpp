// The edition exchange end to end: export of a set with rows in every
// catalogued table, import back (both character lists), conversion by the
// rates of the files, and refusals that change nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "edition_exchange_fixture.h"
#include "fixtures/other_program.h"
#include "fixtures/result_texts.h"
#include "folder_files.h"
#include "ledger/schema.h"
#include "maintenance/backup_writer.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/file_set.h"
#include "maintenance/record_file.h"
#include "maintenance/restore.h"
#include "platform/core/run_state.h"
#include "platform/db/file_problem.h"
#include "platform/text/gbk.h"

using namespace quilbo;
using maintenance::CharacterList;
using quilbo::testing::A;
using quilbo::testing::FileNames;
using quilbo::testing::NoteResult;
using quilbo::testing::ReadText;
using quilbo::testing::TestDatabase;
using quilbo::testing::WriteText;

namespace {

using Exchange = quilbo::testing::ExchangeFixture;

}  // namespace

// The export is checked against the database's own rows: the number of files written, the quoted,
// CRLF-ended records, which names are left blank and which rows of another set are left out.
TEST_F(Exchange, ExportWritesTextsAsCharacterNumbersAndChartNamesEmpty) {
  const QString folder = Export();
  // A count of 24 also proves that the writer leaves no extra file behind.
  EXPECT_EQ(quilbo::testing::Snapshot(folder).size(), 24);  // and the set record; no temporary file left
  EXPECT_EQ(boxes, QStringList());  // the notice that follows is the screen's
  // The expected text is encoded with the database's own character table, so the check follows
  // whatever table the fixture holds rather than fixed digits.
  const maintenance::CharacterCodec codec(ledger::ReadCharacterTable(t.connection()));
  EXPECT_EQ(ReadText(File(folder, 10)),
            QStringLiteral("\"01\",\"001\",\"%1\"\r\n").arg(*codec.encode(QStringLiteral("水电费　（月）"))));
  // Names of the chart and of the opening balances stay out; BT_KANJO keeps
  // its KNBUN.
  EXPECT_TRUE(ReadText(File(folder, 1)).contains(QStringLiteral("\"004\",\"101\",\"\",\"\",")));
  EXPECT_TRUE(ReadText(File(folder, 8)).startsWith(QStringLiteral("\"01\",\"004\",\"100\",\"\",\"1500\",")));
  // Splitting on commas only works because the leading fields of this first record hold no commas;
  // only the first CRLF-ended line is looked at.
  const QStringList archived = ReadText(File(folder, 12)).section(QStringLiteral("\r\n"), 0, 0).split(',');
  EXPECT_EQ(archived.value(4), "\"\"");
  EXPECT_NE(archived.value(3), "\"\"");
  // The journal lines in voucher order, the other set's line left out.
  const QString lines = ReadText(File(folder, 4));
  // Exactly two CRLFs means two journal lines, both of set 01; the other set's line, recognisable
  // by its text, must not appear.
  EXPECT_EQ(lines.count(QStringLiteral("\r\n")), 2);
  EXPECT_TRUE(lines.startsWith(QStringLiteral("\"1\",\"1\",\"01\",")));
  EXPECT_FALSE(lines.contains(QStringLiteral("买菜")));
  EXPECT_TRUE(ReadText(File(folder, 3)).startsWith(QStringLiteral("\"01\",\"1\",\"1\",\"2000/01/01\"")));
  EXPECT_TRUE(ReadText(File(folder, 23)).startsWith(QStringLiteral("\"01\",\"123.45\",\"0\",\"0\",")));
}

// Each pass damages the set, imports the first export back, and compares both the database and a
// fresh export with the originals.
TEST_F(Exchange, ImportGivesBackTheSetExactlyWithEitherList) {
  // Taken before any export, this snapshot stays the reference for both passes, so the second pass
  // must also restore what the first pass restored.
  const QStringList before = Snapshot();
  const QString first = Export();
  for (CharacterList list : {CharacterList::Japanese, CharacterList::Chinese}) {
    // Change the set so the import has something to give back.
    t.connection().exec("DELETE FROM T_SI_MEISAI WHERE CID = '01' AND DENCODE = '2'");
    t.connection().exec("UPDATE T_TEKIYO SET TENAME = 'x' WHERE CID = '01'");
    t.connection().exec("UPDATE T_KANJO SET KISYUZAN = 0");
    boxes.clear();
    maintenance::ImportOutcome outcome;
    // The outcome reports the fiscal start, end and day-base dates read from the files.
    ASSERT_TRUE(ImportFrom(first, list, &outcome)) << boxes.join('\n').toStdString();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("日文版数据导入成功！")});
    EXPECT_EQ(outcome.kisyuDate, QDate(2000, 1, 1));
    EXPECT_EQ(outcome.kimatuDate, QDate(2000, 12, 31));
    EXPECT_EQ(outcome.dayBaseDate, QDate(1999, 1, 1));

    // What the import changes on purpose: month flags, emptied totals.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_TUKIKAN WHERE CID = '01'"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_TUKIKAN WHERE CID = '02'"), "1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_TUKISIME WHERE CID = '01' AND (SYORIFLG <> '0' OR SYORIFLGH <> '0')"), "0");
    QStringList after = Snapshot(), expected = before;
    // Snapshot rows are prefixed "TABLE: CID|"; set 01's rows of the two month tables are dropped
    // from both sides, and every other row must match.
    auto dropFlags = [](QStringList rows) {
      QStringList out;
      for (const QString& r : rows)
        if (!r.startsWith("T_TUKISIME: 01|") && !r.startsWith("T_TUKIKAN: 01|")) out << r;
      return out;
    };
    EXPECT_EQ(dropFlags(after), dropFlags(expected));

    // Exported again, the files are byte for byte the first ones (the month
    // flags of T_011 aside).
    const QString second = Export();
    const auto a = quilbo::testing::Snapshot(first), b = quilbo::testing::Snapshot(second);
    EXPECT_EQ(a.keys(), b.keys());
    for (const QString& name : a.keys())
      if (name != "T_011.txt" && name != maintenance::FolderRecordName()) {
        EXPECT_TRUE(b.value(name) == a.value(name)) << name.toStdString();
      }
  }
}

// An export from one database is imported into a second database that holds only the set's books
// record, its chart and the chart's names.
TEST_F(Exchange, TwoInstallationsExchangeASetExactly) {
  const QString folder = Export();
  // The sender's rows are taken before its connection closes; the same call inside the block then
  // reads the receiving database.
  const QStringList sent = SetRows();
  db::DbConnection().close();
  {
    // The receiving installation keeps the same set: its books record, its
    // chart and the chart's names, nothing else of the sender's.
    TestDatabase other;
    auto& c = other.connection();
    // The chart is filled from the master chart; the archive chart only gets codes below '010', so
    // the two differ as they would in a real installation.
    const QStringList cols = schema::Require(u"T_KANJO").columnNames();
    c.exec(QStringLiteral("INSERT INTO T_KANJO (%1) SELECT %1 FROM MT_KANJO").arg(cols.join(u", ")));
    c.exec(QStringLiteral("INSERT INTO BT_KANJO (CID, %1) SELECT '01', %1 FROM MT_KANJO WHERE KOCODE < '010'")
               .arg(cols.join(u", ")));
    // Eleven placeholders, one per column of T_KISYUZAN and BT_KISYUZAN as inserted here; accounts
    // 004 and 005 start with zero balances.
    const QString kisyuzan = "INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?,?)";
    for (const char* table : {"T_KISYUZAN", "BT_KISYUZAN"}) {
      c.exec(kisyuzan.arg(table), {"01", "004", "", "现金", 0, 0, "", "", "", "", 0});
      c.exec(kisyuzan.arg(table), {"01", "005", "", "银行", 0, 0, "", "", "", "", 0});
    }
    ASSERT_TRUE(ImportFrom(folder, CharacterList::Japanese)) << boxes.join('\n').toStdString();
    EXPECT_EQ(SetRows(), sent);
  }
}

// KANCNG '1' makes the import convert amounts. SIHON 1500 at rate 20 becomes 1500/20 = 75, and the
// stored rate becomes 100/20 = 5.
TEST_F(Exchange, AmountsAreConvertedByTheRatesOfTheFiles) {
  auto& c = t.connection();
  c.exec("UPDATE T_COMP_MAIN SET KANCNG = '1', RATE = ?, SIHON = ? WHERE CID = '01'", {A("20"), A("1500")});
  c.exec("UPDATE T_KISYUZAN SET RATE = ? WHERE CID = '01'", {A("20")});
  // Voucher 1 gets rate 15, so its 1500 becomes 100 and its stored factor becomes 100/15 = 6.6667.
  c.exec("UPDATE T_SIWAKE SET RATE = ? WHERE CID = '01' AND DENCODE = '1'", {A("15")});
  // A previous-year line of a voucher number that only the current year rated.
  c.exec("UPDATE T_SI_MEISAI SET DENCODE = '3' WHERE CID = '01' AND DENCODE = '2'");
  c.exec("INSERT INTO T_SIWAKE VALUES ('01', '3', '3', '2000/01/03', '2000/01/03', '0', ?, ?, ?)",
         {A("1500"), A("1500"), A("15")});
  c.exec("UPDATE BT_SI_MEISAI SET DENCODE = '3' WHERE CID = '01' AND DENCODE = '2'");
  const QString folder = Export();
  ASSERT_TRUE(ImportFrom(folder, CharacterList::Japanese)) << boxes.join('\n').toStdString();

  // Account 005's -122.5 at rate 20 gives -6.125. Voucher 2 has no rate, so it keeps its amounts
  // and its rate stays 0.
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      {"SELECT SIHON FROM T_COMP_MAIN WHERE CID = '01'", "75"},
      {"SELECT RATE FROM T_COMP_MAIN WHERE CID = '01'", "5"},
      {"SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = '004'", "75"},
      {"SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = '01' AND KOCODE = '004'", "75"},
      {"SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = '01' AND KOCODE = '005'", "-6.125"},
      {"SELECT RATE FROM T_KISYUZAN WHERE CID = '01' AND KOCODE = '005'", "5"},
      {"SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = '02'", "7"},  // untouched, another set
      {"SELECT KISYUZAN FROM T_HOJOKAMOKU WHERE CID = '01'", "75"},
      {"SELECT DAYZAN FROM T_SIWAKE WHERE CID = '01' AND DENCODE = '1'", "100"},
      {"SELECT RATE FROM T_SIWAKE WHERE CID = '01' AND DENCODE = '1'", "6.6667"},
      // A voucher without a rate carries the converted closing balance.
      {"SELECT YDAYZAN FROM T_SIWAKE WHERE CID = '01' AND DENCODE = '2'", "100"},
      {"SELECT DAYZAN FROM T_SIWAKE WHERE CID = '01' AND DENCODE = '2'", "100"},
      {"SELECT RATE FROM T_SIWAKE WHERE CID = '01' AND DENCODE = '2'", "0"},
      {"SELECT KRKIN FROM T_SI_MEISAI WHERE CID = '01' AND DENCODE = '1'", "100"},
      {"SELECT KSKIN FROM T_SI_MEISAI WHERE CID = '01' AND DENCODE = '3'", "-0.8167"},
      {"SELECT KIN1 FROM T_DAY_TORAN WHERE CID = '01'", "100"},
      {"SELECT KIN2 FROM T_DAY_TORAN WHERE CID = '01'", "300"},  // day 2: no rate
      // The previous year's vouchers start a rate table of their own.
      {"SELECT KRKIN FROM BT_SI_MEISAI WHERE CID = '01' AND DENCODE = '3'", "-12.25"},
      {"SELECT KIN1 FROM BT_DAY_TORAN WHERE CID = '01'", "1500"},
      {"SELECT KIN1 FROM BT_KESANSYO WHERE CID = '01'", "123.45"},
  };
  // Columns store raw integers; reading them with fromRaw and comparing the plain text avoids any
  // floating-point step.
  for (const Case& k : cases) {
    const Money m = Money::fromRaw(t.connection().scalar(QString::fromLatin1(k.sql)).toLongLong());
    EXPECT_EQ(m.toPlainString().toStdString(), k.expected) << k.sql;
  }
}

// Each case damages one exported file, and the import must refuse it with a message naming the
// fault while leaving the database and the run state as they were.
TEST_F(Exchange, RefusedFilesChangeNothing) {
  struct Case {
    const char* what;
    int seqNo;
    QString from, to;
    const char* messagePart;
  };
  // Code cases replace 4-digit groups of the encoded description: the first group becomes 0000, a
  // group gets a letter, the whole text becomes one out-of-range group, or the text is cut to 6
  // digits, which is not a multiple of 4.
  const maintenance::CharacterCodec codec(ledger::ReadCharacterTable(t.connection()));
  const QString tekiyo = *codec.encode(QStringLiteral("水电费　（月）"));
  const QString kesansyoTail = QStringLiteral("\"0\",\"1999/12/31\"\r\n");
  const Case cases[] = {
      {"a group 0000", 10, tekiyo, "0000" + tekiyo.mid(4), "0000"},
      {"a letter in a code", 10, tekiyo, tekiyo.left(4) + "00a1" + tekiyo.mid(8), "非数字"},
      {"a code past the table", 10, tekiyo, "9999", "超出"},
      {"a cut code", 10, tekiyo, tekiyo.left(6), "4 的倍数"},
      {"another set's line", 4, "\"2\",\"1\",\"01\"", "\"2\",\"1\",\"02\"", "“02”"},
      {"another set's opening balance", 19, "\"01\",\"005\"", "\"03\",\"005\"", "“03”"},
      {"a letter in an amount", 7, "\"1500\",\"300\"", "\"12a\",\"300\"", "T_007"},
      {"a negative rate", 3, "\"1500\",\"1500\",\"0\"", "\"1500\",\"1500\",\"-1\"", "汇率"},
      {"a fault in the last file", 23, kesansyoTail, "\"0\",\"1999/12/32\"\r\n", "T_023"},
      {"a cut last record", 23, kesansyoTail, "\"0\",\"1999/12/31\"", "T_023"},
      {"a missing account with an opening balance", 1, "\"004\",\"101\"", "\"999\",\"101\"", "999"},
  };
  for (const Case& k : cases) {
    const QString folder = Export();
    Edit(folder, k.seqNo, k.from, k.to);
    const QStringList before = Snapshot();
    // The label is set to a marker so the test can see that a refused import leaves the period
    // label untouched.
    quilbo::Run().PeriodLabel = QStringLiteral("旧标签");
    boxes.clear();
    EXPECT_FALSE(ImportFrom(folder, CharacterList::Japanese)) << k.what;
    EXPECT_EQ(Snapshot(), before) << k.what;
    EXPECT_EQ(quilbo::Run().PeriodLabel, QStringLiteral("旧标签")) << k.what;
    EXPECT_TRUE(boxes.join('\n').contains(QString::fromUtf8(k.messagePart)))
        << k.what << ": " << boxes.join('\n').toStdString();
  }
}

// Unlike the refusal case, account 006 is renamed to 998 in the chart, and 005's opening balance
// is moved to 997 with its -122.5 set to 0. With no balance on either, both accounts are only
// reported, in file order.
TEST_F(Exchange, AccountsTheChartLacksAreNamedWhenTheyCarryNoBalance) {
  const QString folder = Export();
  Edit(folder, 1, "\"006\",", "\"998\",");
  Edit(folder, 8, "\"01\",\"005\",", "\"01\",\"997\",");
  Edit(folder, 8, "\"-122.5\"", "\"0\"");
  maintenance::ImportOutcome outcome;
  ASSERT_TRUE(ImportFrom(folder, CharacterList::Japanese, &outcome))
      << boxes.join('\n').toStdString();
  EXPECT_EQ(outcome.missingAccounts, (QStringList{"T_KANJO 998", "T_KISYUZAN 997"}));
  EXPECT_TRUE(boxes.join('\n').contains(QStringLiteral("T_KANJO 998\nT_KISYUZAN 997")));
}

// A space is inserted into two month labels in file 5; the import must ignore the label text and
// rebuild it from the INYM month.
TEST_F(Exchange, MonthLabelsAreRebuiltFromTheMonth) {
  const QString folder = Export();
  const maintenance::CharacterCodec codec(ledger::ReadCharacterTable(t.connection()));
  Edit(folder, 5, *codec.encode(QStringLiteral("2000年11月")), *codec.encode(QStringLiteral("2000年 11月")));
  Edit(folder, 5, *codec.encode(QStringLiteral("2000年1月")), *codec.encode(QStringLiteral("2000年 1月")));
  ASSERT_TRUE(ImportFrom(folder, CharacterList::Japanese));
  EXPECT_EQ(Value("SELECT OUTYM FROM T_DAY_INPUT WHERE CID = '01' AND INYM = '2000/01'"), QStringLiteral("2000年1月"));
  EXPECT_EQ(Value("SELECT OUTYM FROM T_DAY_INPUT WHERE CID = '01' AND INYM = '2000/11'"), QStringLiteral("2000年11月"));
}

// With conversion on, a day total in month 1999/12 falls outside fiscal year 2000, so the whole
// import is refused before the first write.
TEST_F(Exchange, AmountsOnDaysOutsideTheFiscalYearRefuseAConvertingImport) {
  t.connection().exec("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '01'");
  t.connection().exec("UPDATE T_DAY_TORAN SET DATEYM = '1999/12' WHERE CID = '01'");
  const QString folder = Export();
  const QStringList before = Snapshot();
  EXPECT_FALSE(ImportFrom(folder, CharacterList::Japanese));
  EXPECT_EQ(Snapshot(), before);
  // Refused before anything changes: the month lies outside the year.
  EXPECT_TRUE(boxes.join('\n').contains(QStringLiteral("文件“T_007.txt”第 1 行：年月 1999/12 不是账套信息的会计年度")))
      << boxes.join('\n').toStdString();
}

// Deleting MOJINO 5 leaves a gap at row 5, so the table check fails; the export and the import
// each show one box with the same message.
TEST_F(Exchange, ACharacterTableThatFailsItsChecksIsRefusedBothWays) {
  const QString folder = Export();
  t.connection().exec("DELETE FROM T_MOJICHG WHERE MOJINO = 5");
  QTemporaryDir empty;
  boxes.clear();
  EXPECT_FALSE(ExportTo(empty.path()));
  EXPECT_TRUE(FileNames(empty.path()).isEmpty());
  const QStringList before = Snapshot();
  EXPECT_FALSE(ImportFrom(folder, CharacterList::Japanese));
  EXPECT_EQ(Snapshot(), before);
  ASSERT_EQ(boxes.size(), 2);
  for (const QString& text : boxes)
    EXPECT_TRUE(text.contains(QStringLiteral("MOJINO 不连续：第 5 行是 6"))) << text.toStdString();
}

// The set 01 folder is checked while set 02 is current: CheckCompany succeeds but reports the
// folder as not current.
TEST_F(Exchange, AnotherSetsBooksRecordIsRefused) {
  const QString folder = Export();
  quilbo::Run().CurrentCID = QStringLiteral("02");
  const QStringList before = Snapshot();
  bool current = true;
  EXPECT_TRUE(NoteResult(maintenance::CheckCompany(quilbo::Run().CurrentCID, folder, current), boxes));
  EXPECT_FALSE(current);
  EXPECT_TRUE(boxes.isEmpty());  // neither the export nor the check has a box of its own
  EXPECT_FALSE(ImportFrom(folder, CharacterList::Japanese));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(boxes.last().contains(QStringLiteral("不是当前账套的数据"))) << boxes.last().toStdString();
}

// 镕 has no entry in the character table, so the export fails before it writes, and the file
// already in the folder keeps its old text.
TEST_F(Exchange, ACharacterOutsideTheTableRefusesTheExportAndWritesNothing) {
  t.connection().exec("UPDATE T_TEKIYO SET TENAME = ? WHERE CID = '01'", {QStringLiteral("朱镕基")});
  QTemporaryDir dir;
  WriteText(QDir(dir.path()).filePath("T_010.txt"), "earlier");
  EXPECT_FALSE(ExportTo(dir.path()));
  EXPECT_EQ(quilbo::testing::Snapshot(dir.path()).keys(), QStringList{"T_010.txt"});
  EXPECT_EQ(ReadText(QDir(dir.path()).filePath("T_010.txt")), "earlier");
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.front().contains(QStringLiteral("表“T_TEKIYO”第 1 行的“TENAME”列“朱镕基”含有字符对照表中没有的字符“镕”")))
      << boxes.front().toStdString();
  EXPECT_TRUE(boxes.front().contains(QStringLiteral("(write_data_to_text)")));
}

// A folder must be whole and of the right kind: file damage, duplicate keys and backup/exchange
// mix-ups are each refused before any change.
TEST_F(Exchange, TheFolderIsCheckedWholeAndOfItsKindBeforeAnythingChanges) {
  const QString folder = Export();
  const QByteArray meisai = quilbo::testing::ReadBytes(File(folder, 4));
  struct Case {
    const char* what;
    bool keepRecord;
    std::function<void(const QString&)> damage;
    const char* messagePart;
  };
  auto repeatFirstLine = [this](int seqNo) {
    return [this, seqNo](const QString& d) {
      QByteArray b = quilbo::testing::ReadBytes(File(d, seqNo));
      b += b.left(b.indexOf("\r\n") + 2);
      QFile f(File(d, seqNo));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(b);
    };
  };
  const Case cases[] = {
      {"a dropped line", true,
       [&](const QString& d) {
         QFile f(File(d, 4));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(meisai.left(meisai.indexOf("\r\n") + 2));
       },
       "文件的内容与文件记录不符"},
      {"a repeated description", false, repeatFirstLine(10), "T_010.txt”第 2 行：与第 1 行的记录重复"},
      {"a repeated voucher", false, repeatFirstLine(3), "T_003.txt”第 3 行：与第 1 行的记录重复"},
      {"a repeated journal line", false, repeatFirstLine(4), "T_004.txt”第 3 行：与第 1 行的记录重复"},
      {"a repeated month", false, repeatFirstLine(5), "T_005.txt”第 3 行：与第 1 行的记录重复"},
      {"a month key changed into another", false,
       [&](const QString& d) { Edit(d, 5, "\"01\",\"2000/01\"", "\"01\",\"2000/11\""); }, "T_005.txt”第 2 行：与第 1 行的记录重复"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const QString d = Export();
    if (!k.keepRecord) QFile::remove(QDir(d).filePath(maintenance::FolderRecordName()));
    k.damage(d);
    const QStringList before = Snapshot();
    boxes.clear();
    // The last argument answers the question about files without a record with yes, so the import
    // goes on to the content checks.
    EXPECT_FALSE(ImportFrom(d, CharacterList::Japanese, nullptr, [](const QString&) { return true; }));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(boxes.join('\n').contains(QString::fromUtf8(k.messagePart))) << boxes.join('\n').toStdString();
  }

  // Backup files are not exchange files, and exchange files no backup:
  // told apart by the record, and by the content without one.
  const QString backup = dirs.emplace_back(std::make_unique<QTemporaryDir>())->path() + "/";
  {
    maintenance::BackupRequest r;
    r.folder = maintenance::BackupFolder::Chosen;
    r.chosenFolder = backup;
    r.showNotice = false;
    ASSERT_TRUE(maintenance::DataBackUp(quilbo::Run().CurrentCID, r).ok());
  }
  // The first pass tells the two kinds apart by the record. The second pass deletes both records,
  // and the deletion lasts, so only the content can decide.
  for (bool withRecord : {true, false}) {
    SCOPED_TRACE(withRecord);
    if (!withRecord) {
      QFile::remove(QDir(backup).filePath(maintenance::FolderRecordName()));
      QFile::remove(QDir(folder).filePath(maintenance::FolderRecordName()));
    }
    const QStringList before = Snapshot();
    boxes.clear();
    EXPECT_FALSE(ImportFrom(backup, CharacterList::Japanese, nullptr, [](const QString&) { return true; }));
    EXPECT_TRUE(boxes.join('\n').contains(QStringLiteral("该文件夹中的文件是备份数据，不是中日文版交换数据。")))
        << boxes.join('\n').toStdString();
    EXPECT_EQ(Snapshot(), before);
    try {
      // Read as a backup, exchange files must raise RecordFileError; returning normally means the
      // check missed them.
      maintenance::ReadFolderContents(folder, maintenance::SetKind::Backup, 23);
      ADD_FAILURE() << "exchange files read as a backup";
    } catch (const maintenance::RecordFileError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("该文件夹中的文件是中日文版交换数据，不是备份数据。"))) << e.message().toStdString();
    }
  }
}

// Without a record the files cannot be checked. If the question is answered no, nothing changes
// and no box appears; if it is answered yes, the description is restored.
TEST_F(Exchange, FilesWithoutARecordAreReadOnlyAfterTheQuestion) {
  const QString folder = Export();
  QFile::remove(QDir(folder).filePath(maintenance::FolderRecordName()));
  t.connection().exec("UPDATE T_TEKIYO SET TENAME = 'x' WHERE CID = '01'");
  const QStringList before = Snapshot();
  QString asked;
  boxes.clear();
  EXPECT_FALSE(ImportFrom(folder, CharacterList::Japanese, nullptr, [&](const QString& w) {
    asked = w;
    return false;
  }));
  EXPECT_TRUE(asked.contains(QStringLiteral("无法检查")));
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(ImportFrom(folder, CharacterList::Japanese, nullptr, [](const QString&) { return true; }));
  EXPECT_EQ(Value("SELECT TENAME FROM T_TEKIYO WHERE CID = '01'"), QStringLiteral("水电费　（月）"));
}

// The import leaves the archive names out, so a rebuilt archive takes the chart's names. Copying
// them in first makes the sent archive equal to what the import can rebuild.
TEST_F(Exchange, ASetNeverCarriedForwardReceivesTheArchiveWhole) {
  // The files carry no names of the archive: a new archive takes the chart's.
  t.connection().exec("UPDATE BT_KISYUZAN SET KANNAME = (SELECT KANNAME FROM T_KANJO WHERE T_KANJO.KOCODE = BT_KISYUZAN.KOCODE)");
  const QString folder = Export();
  auto archive = [this] {
    QStringList out;
    for (const QString& r : SetRows())
      if (r.startsWith("BT_KANJO:") || r.startsWith("BT_KISYUZAN:")) out << r;
    return out;
  };
  const QStringList sent = archive();
  ASSERT_FALSE(sent.isEmpty());
  t.connection().exec("DELETE FROM BT_KANJO WHERE CID = '01'");
  t.connection().exec("DELETE FROM BT_KISYUZAN WHERE CID = '01'");
  boxes.clear();
  ASSERT_TRUE(ImportFrom(folder, CharacterList::Japanese)) << boxes.join('\n').toStdString();
  EXPECT_EQ(archive(), sent);
}

namespace {

// A copy of a folder's files (hidden ones too) in a new folder.
QString CopyOf(const QString& folder, std::vector<std::unique_ptr<QTemporaryDir>>& dirs) {
  dirs.push_back(std::make_unique<QTemporaryDir>());
  const QString to = dirs.back()->path();
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
    QFile::copy(QDir(folder).filePath(name), QDir(to).filePath(name));
  return to;
}

// An export into folder that ends (as by a power cut) just before its
// writer's step stop.
bool ExportEndedAt(const QString& folder, int stop) {
  const pid_t child = fork();
  if (child == 0) {
    maintenance::SetWriterStepHook([stop](int step) {
      if (step == stop) _exit(7);
      return true;
    });
    _exit(maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, folder) ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 7;
}

}  // namespace

// The expected rows are the set as imported from the clean folder; every interrupted export below
// must be undone back to that state.
TEST_F(Exchange, TheImportPutsAnInterruptedExportInOrderBeforeReadingAnything) {
  const QString folder = Export();
  const QString clean = CopyOf(folder, dirs);
  t.connection().exec("UPDATE T_TEKIYO SET TENAME = 'x' WHERE CID = '01'");
  ASSERT_TRUE(ImportFrom(clean, CharacterList::Japanese));
  const QStringList expected = SetRows();
  // The next export carries another rate flag and another text.
  auto change = [this] {
    t.connection().exec("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '01'");
    t.connection().exec("UPDATE T_TEKIYO SET TENAME = 'x' WHERE CID = '01'");
  };

  // Ended before its record took its name: every new file in place, the
  // earlier files aside. Ended before T_002 took its name: the company check
  // finds no T_002.txt where the earlier one waits.
  for (int stop : {49, 27}) {
    SCOPED_TRACE(stop);
    const QString dir = CopyOf(clean, dirs);
    change();
    ASSERT_TRUE(ExportEndedAt(dir, stop));
    bool current = false;
    QString kancng;
    boxes.clear();
    ASSERT_TRUE(maintenance::CheckCompany(quilbo::Run().CurrentCID, dir, current, &kancng))
        << boxes.join('\n').toStdString();
    EXPECT_TRUE(current);
    EXPECT_EQ(kancng, "0");
    EXPECT_EQ(quilbo::testing::Snapshot(dir), quilbo::testing::Snapshot(clean));
    const QString again = CopyOf(clean, dirs);
    ASSERT_TRUE(ExportEndedAt(again, stop));
    boxes.clear();
    ASSERT_TRUE(
        NoteResult(maintenance::ImportEditionFiles(quilbo::Run().CurrentCID, again, CharacterList::Japanese), boxes))
        << boxes.join('\n').toStdString();
    EXPECT_EQ(SetRows(), expected);
  }
}

// The hook swaps T_010 for another export's file after the checks but before loading; with or
// without a record, the import must notice and change nothing.
TEST_F(Exchange, AFileChangedAfterTheChecksIsNotImported) {
  const QString folder = Export();
  t.connection().exec("UPDATE T_TEKIYO SET TENAME = 'x' WHERE CID = '01'");
  const QString other = Export();
  for (bool record : {true, false}) {
    SCOPED_TRACE(record);
    const QString dir = CopyOf(folder, dirs);
    if (!record) QFile::remove(QDir(dir).filePath(maintenance::FolderRecordName()));
    const QStringList before = Snapshot();
    maintenance::SetBeforeLoadHook([&](const QString&) {
      QFile::remove(File(dir, 10));
      QFile::copy(File(other, 10), File(dir, 10));
    });
    boxes.clear();
    EXPECT_FALSE(NoteResult(maintenance::ImportEditionFiles(quilbo::Run().CurrentCID, dir, CharacterList::Japanese,
                                                            nullptr, [](const QString&) { return true; }),
                            boxes));
    // The hook is cleared so that later imports load the files they checked.
    maintenance::SetBeforeLoadHook({});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("文件“T_010.txt”：文件在检查之后被改动"))) << boxes[0].toStdString();
    EXPECT_EQ(Snapshot(), before);
  }
}

// 16,384 characters at four digits each make 65,536 bytes, the longest field that fits; one
// character more gives 65,540 and is refused before any file is written.
TEST_F(Exchange, ADescriptionLongerThanItsReaderTakesIsRefusedAndTheLongestGoesBothWays) {
  // Four digits a character: 16,385 characters are 65,540 bytes, more than
  // a field of a record file may hold.
  t.connection().exec("UPDATE T_TEKIYO SET TENAME = ? WHERE CID = '01'", {QString(16385, u'水')});
  QTemporaryDir dir;
  WriteText(QDir(dir.path()).filePath("T_010.txt"), "earlier");
  EXPECT_FALSE(ExportTo(dir.path()));
  EXPECT_EQ(quilbo::testing::Snapshot(dir.path()).keys(), QStringList{"T_010.txt"});
  EXPECT_EQ(ReadText(QDir(dir.path()).filePath("T_010.txt")), "earlier");
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.front().contains(QStringLiteral("表“T_TEKIYO”第 1 行的“TENAME”列的值长 65540 字节")))
      << boxes.front().toStdString();
  EXPECT_TRUE(boxes.front().endsWith(QStringLiteral("(write_data_to_text)")));

  // The longest that fits, 65,536 bytes, is exported and read back.
  const QString longest(16384, u'水');
  t.connection().exec("UPDATE T_TEKIYO SET TENAME = ? WHERE CID = '01'", {longest});
  boxes.clear();
  const QString folder = Export();
  t.connection().exec("UPDATE T_TEKIYO SET TENAME = 'x' WHERE CID = '01'");
  // The Chinese list is used here, so 水 must come back as itself.
  ASSERT_TRUE(ImportFrom(folder, CharacterList::Chinese)) << boxes.join('\n').toStdString();
  EXPECT_EQ(Value("SELECT TENAME FROM T_TEKIYO WHERE CID = '01'"), longest);
}
