// The month file pair: export and import round trips beside a second set,
// the exact bytes of the files, and bad pairs refused with nothing changed.
#include "month_fixture.h"
#include "maintenance/file_set.h"

#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <memory>
#include <optional>

#include "fixtures/journal_sync_fault.h"
#include "fixtures/other_program.h"
#include "fixtures/result_texts.h"
#include "fixtures/write_fault.h"
#include "platform/db/file_problem.h"

using namespace quilbo;
using maintenance::ChooseMonth;
using maintenance::MonthChoice;
using quilbo::testing::MonthFiles;
using quilbo::testing::ReadBytes;
using quilbo::testing::Snapshot;
using quilbo::testing::WriteBytes;

TEST(MonthChoiceTest, FileNamesComeFromTheCheckedMonthKey) {
  const std::pair<const char*, const char*> good[] = {
      {"", "Data51_00.CSV"}, {"2009年1月", "Data51_2009年1月.CSV"}, {"2024年12月", "Data51_2024年12月.CSV"},
      {"2024年05月", "Data51_2024年5月.CSV"},  // the label is built again from the key
  };
  for (const auto& [label, name] : good) {
    const auto m = ChooseMonth(QString::fromUtf8(label));
    ASSERT_TRUE(m.has_value()) << label;
    EXPECT_EQ(maintenance::LineFileName("51", *m), QString::fromUtf8(name)) << label;
  }
  EXPECT_EQ(maintenance::BooksFileName("51", *ChooseMonth("2009年1月")), QStringLiteral("Kaisha51_2009年1月.CSV"));
  EXPECT_EQ(ChooseMonth("2009年1月")->key, "2009/01");
  for (const char* bad : {"../x", "2009年1月/..", "2009年13月", "2009/01", "x2009年1月", "2009年0月"})
    EXPECT_FALSE(ChooseMonth(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST_F(MonthFiles, RoundTripOfOneMonthAndOfTheYearBesideASecondSet) {
  struct Case {
    const char* label;
    const char* lineFile;
    qint64 exported;  // lines written and marked
  };
  const Case cases[] = {{"2024年5月", "Data51_2024年5月.CSV", 4}, {"", "Data51_00.CSV", 7}};
  const QString before = State("51"), other = State("52");
  ASSERT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51'"), 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const MonthChoice m = Month(c.label);
    ASSERT_TRUE(HasLines(m));
    ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), m)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND KRBUKBN = '01'"), c.exported);
    EXPECT_FALSE(HasLines(m));
    const QStringList files = Snapshot(Folder()).keys();
    EXPECT_TRUE(files.contains(QString::fromUtf8(c.lineFile)));
    for (const QString& f : files) EXPECT_FALSE(f.startsWith(u'.')) << f.toStdString();

    ChangeTheDays(m.wholeYear());
    ASSERT_NE(State("51"), before);
    const Result r = ImportAndReport(Folder(), m);
    EXPECT_TRUE(r.ok()) << r.refusal().toStdString();
    // Lines (KRBUKBN back as exported), running balances and day amounts.
    EXPECT_EQ(State("51").split(u'\n'), before.split(u'\n'));
    EXPECT_EQ(State("52"), other);
    EXPECT_EQ(column("SELECT DISTINCT SYORIFLG || SYORIFLGH FROM T_TUKISIME WHERE CID = '51'"), QStringList{"00"});
    EXPECT_EQ(column("SELECT CID || COMPANY || KISYU FROM WK_COMPANY"), QStringList{"51测试公司2024/04/01"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM T_SIMEISAI_FUKYU"), c.exported);
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

TEST_F(MonthFiles, TheExportedPairEqualsTheGoldenFiles) {
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"))));
  const auto files = Snapshot(Folder());
  EXPECT_EQ(QStringList(files.keys()),
            (QStringList{"Data51_2024年5月.CSV", "Data51_2024年5月.SET", "Kaisha51_2024年5月.CSV"}));
  EXPECT_EQ(files.value("Data51_2024年5月.CSV"), ReadBytes(QStringLiteral(QUILBO_GOLDEN_DIR "/month_lines.csv")));
  EXPECT_EQ(files.value("Kaisha51_2024年5月.CSV"), ReadBytes(QStringLiteral(QUILBO_GOLDEN_DIR "/month_books.csv")));
}

TEST_F(MonthFiles, AMonthOfManyLinesIsWrittenWholeInKeyOrderAndMarkedOnce) {
  // Enough lines that the export reads them in several ranges, with one
  // voucher's lines running across the range ends.
  QStringList cols = schema::Find(u"T_SI_MEISAI")->columnNames();
  QStringList select = cols;
  select.replaceInStrings(QRegularExpression("^DENMENO$"), "printf('9%05d', n)");
  conn().exec(QStringLiteral("INSERT INTO T_SI_MEISAI (%1) SELECT %2 FROM T_SI_MEISAI, "
                             "(WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 12000) "
                             "SELECT n FROM c) WHERE CID = '51' AND DATEYM = '2024/05' AND DENMENO = '001'")
                  .arg(cols.join(u", "), select.join(u", ")));
  const QStringList expected = column("SELECT DENCODE || '|' || DENMENO FROM T_SI_MEISAI WHERE CID = '51' "
                                      "AND DATEYM = '2024/05' ORDER BY DENCODE, DENMENO");
  ASSERT_GT(expected.size(), 24000);
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"))));
  QStringList written;
  for (const QByteArray& line : Snapshot(Folder()).value("Data51_2024年5月.CSV").split('\n')) {
    const QList<QByteArray> f = line.split(',');
    if (f.size() > 1) written << QString::fromLatin1(f[0] + '|' + f[1]).remove(u'"');
  }
  EXPECT_EQ(written, expected);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRBUKBN = '01'"), expected.size());
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

TEST_F(MonthFiles, AFailedExportWritesNothingUnderTheRealNamesAndMarksNothing) {
  // An earlier pair of the same names stays as it was.
  WriteBytes(Folder() + QStringLiteral("Data51_2024年5月.CSV"), "old lines");
  WriteBytes(Folder() + QStringLiteral("Kaisha51_2024年5月.CSV"), "old books");
  const auto folder = Snapshot(Folder());
  const QString state = State("51");
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* procedure;
  };
  const Case cases[] = {
      {"a character GBK cannot hold",
       [&] {
         conn().exec("UPDATE T_SI_MEISAI SET TEKIYO = ? WHERE CID = '51' AND DATEYM = '2024/05' AND DENMENO = '001'",
                     {QStringLiteral("表情😀")});
       },
       "write_data_to_csv"},
      {"a folder under the books file's name",
       [&] {
         conn().exec("UPDATE T_SI_MEISAI SET TEKIYO = '' WHERE CID = '51' AND DATEYM = '2024/05' AND DENMENO = '001'");
         QFile::remove(Folder() + QStringLiteral("Kaisha51_2024年5月.CSV"));
         ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("Kaisha51_2024年5月.CSV")));
       },
       "cmdStart_Click"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    const auto here = Snapshot(Folder());
    errors.clear();
    EXPECT_FALSE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"))));
    EXPECT_EQ(errors, QStringList{c.procedure});
    EXPECT_EQ(Snapshot(Folder()), here);
    EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRBUKBN = '01'"), 0);
  }
  EXPECT_EQ(Snapshot(Folder()).value("Data51_2024年5月.CSV"), folder.value("Data51_2024年5月.CSV"));
  EXPECT_EQ(State("51").count(u'\n'), state.count(u'\n'));
}

TEST_F(MonthFiles, BadPairsAreRefusedWithNothingChanged) {
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"))));
  // A pair without its record (as the other edition writes it), so that
  // each fault is found by reading the files.
  ASSERT_TRUE(QFile::remove(Folder() + maintenance::MonthRecordName("Data51_2024年5月.CSV")));
  const QString linePath = Folder() + QStringLiteral("Data51_2024年5月.CSV");
  const QString booksPath = Folder() + QStringLiteral("Kaisha51_2024年5月.CSV");
  const QByteArray lines = ReadBytes(linePath), books = ReadBytes(booksPath);
  const QString voucherOfMay17 = Voucher("2024/05/17").dencode;
  // The line file with the fields (0-based) of one record changed.
  auto edit = [&](int n, const std::function<void(QStringList&)>& change) {
    QStringList recs = text::FromGbk(lines).split(QStringLiteral("\r\n"));
    QStringList f = recs[n].mid(1, recs[n].size() - 2).split(QStringLiteral("\",\""));
    change(f);
    recs[n] = u'"' + f.join(QStringLiteral("\",\"")) + u'"';
    return text::ToGbk(recs.join(QStringLiteral("\r\n")));
  };
  auto setField = [&](int n, int field, const QString& value) { return edit(n, [&](QStringList& f) { f[field] = value; }); };
  struct Case {
    const char* what;
    QByteArray lineBytes;
    QByteArray bookBytes;
    const char* expected;  // in the refusal
  };
  const Case cases[] = {
      {"30 fields", edit(1, [](QStringList& f) { f.removeLast(); }), books, "第 2 行：字段数为 30 个"},
      {"32 fields", edit(0, [](QStringList& f) { f << "x"; }), books, "第 1 行：字段数多于 31"},
      {"an incomplete record", lines.left(lines.size() - 20), books, "不完整"},
      {"12a as an amount", setField(0, 14, "12a"), books, "12a"},
      {"another set", setField(1, 2, "52"), books, "当前账套"},
      {"another month", setField(0, 4, "2024/04").replace("2024/05/", "2024/04/"), books, "所选月份"},
      {"a month and day that disagree", setField(0, 4, "2024/06"), books, "不符"},
      {"another voucher's day", setField(0, 0, voucherOfMay17), books, "的日期是"},
      {"a duplicate key", lines + lines.left(lines.indexOf("\r\n") + 2), books, "重复"},
      {"two books records", lines, books + books, "只能有一条"},
      {"a books record of another set", lines, QByteArray(books).replace("\"51\"", "\"52\""), "当前账套"},
      {"an empty file", lines, QByteArray(), "File is NULL"},
      {"a missing file", QByteArray(), books, "文件“Data51_2024年5月.CSV”：文件不存在。"},
  };
  const QString before = Everything();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(linePath);
    if (!c.lineBytes.isEmpty()) WriteBytes(linePath, c.lineBytes);
    WriteBytes(booksPath, c.bookBytes);
    const auto folder = Snapshot(Folder());
    const Result r = ImportAndReport(Folder(), Month("2024年5月"));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.refusal().contains(QString::fromUtf8(c.expected))) << r.refusal().toStdString();
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(Snapshot(Folder()), folder);
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

TEST_F(MonthFiles, LinesOutsideTheFiscalYearAreRefusedInAWholeYearPair) {
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month(""))));
  const QString linePath = Folder() + QStringLiteral("Data51_00.CSV");
  QByteArray lines = ReadBytes(linePath);
  lines.replace("\"2024/04/10\",\"2024/04\"", "\"2025/04/10\",\"2025/04\"");
  WriteBytes(linePath, lines);
  // Read as a pair without its record, so the line itself is refused.
  QFile::remove(Folder() + maintenance::MonthRecordName("Data51_00.CSV"));
  const QString before = Everything();
  const Result r = ImportAndReport(Folder(), Month(""));
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.refusal().contains(QStringLiteral("会计年度"))) << r.refusal().toStdString();
  EXPECT_EQ(Everything(), before);
}

TEST_F(MonthFiles, ASetWithoutVouchersGetsItsFirstVoucherAsTheDaySheetMakesIt) {
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month("2024年5月"))));
  conn().exec("DELETE FROM T_SIWAKE WHERE CID = '51'");
  const Result r = ImportAndReport(Folder(), Month("2024年5月"));
  ASSERT_TRUE(r.ok()) << r.refusal().toStdString();
  // On the fiscal start with the opening cash and rate, not on the first
  // line's day with nothing.
  EXPECT_EQ(Rows("T_SIWAKE", "CID = '51'"),
            (QList<QStringList>{{"51", "00001", "00001", "2024/04/01", "2024/05/20", "0", "1000", "1000", "6.5"}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND DATEYM = '2024/05'"), 4);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

TEST_F(MonthFiles, AWholeYearPairWithDaysAfterTheFiscalEndReadsBackAndIsCheckedWhole) {
  // The day sheet makes vouchers up to the input end day, past the fiscal
  // end: a line on 2025/04/02.
  conn().exec("UPDATE T_COMP_MAIN SET SIINLDAY = '2025/06/30' WHERE CID = '51'");
  // The set's working copy follows the saved record, as after a save.
  ASSERT_TRUE(ledger::ResetCompanyData(quilbo::Run().CurrentCID));
  conn().exec("INSERT INTO T_SIWAKE SELECT CID, '99999', '99999', '2025/04/02', SAKUSEIDAY, KESSAN, YDAYZAN, DAYZAN, RATE "
              "FROM T_SIWAKE WHERE CID = '51' AND DENDAY = '2024/05/19'");
  QStringList cols = schema::Require(u"T_SI_MEISAI").columnNames();
  QStringList select = cols;
  select.replaceInStrings(QRegularExpression("^DENCODE$"), "'99999'");
  select.replaceInStrings(QRegularExpression("^SIDAY$"), "'2025/04/02'");
  select.replaceInStrings(QRegularExpression("^DATEYM$"), "'2025/04'");
  conn().exec(QStringLiteral("INSERT INTO T_SI_MEISAI (%1) SELECT %2 FROM T_SI_MEISAI WHERE CID = '51' AND SIDAY = '2024/05/19'")
                  .arg(cols.join(u", "), select.join(u", ")));
  const QString lineColumns = QStringLiteral("DENCODE || DENMENO || SIDAY || DATEYM || KRKOCODE || KSKOCODE || KRKIN");
  const QString lines = QStringLiteral("SELECT %1 FROM T_SI_MEISAI WHERE CID = '51' ORDER BY DENCODE, DENMENO").arg(lineColumns);
  const QStringList before = column(lines);
  ASSERT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND SIDAY = '2025/04/02'"), 1);

  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), Month(""))));
  EXPECT_TRUE(ReadBytes(Folder() + "Data51_00.CSV").contains("\"2025/04/02\""));
  conn().exec("DELETE FROM T_SI_MEISAI WHERE CID = '51' AND DENCODE IN ('99999', (SELECT DENCODE FROM T_SIWAKE "
              "WHERE CID = '51' AND DENDAY = '2024/04/10'))");

  // A line dropped from the pair: refused against its record.
  const QByteArray pair = ReadBytes(Folder() + "Data51_00.CSV");
  WriteBytes(Folder() + "Data51_00.CSV", pair.left(pair.lastIndexOf("\r\n", pair.size() - 3) + 2));
  const QString unchanged = Everything();
  Result r = ImportAndReport(Folder(), Month(""));
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.refusal().startsWith(QStringLiteral("文件“Data51_00.CSV”：文件的内容与文件记录不符"))) << r.refusal().toStdString();
  EXPECT_EQ(Everything(), unchanged);

  // The pair as written reads back whole.
  WriteBytes(Folder() + "Data51_00.CSV", pair);
  r = ImportAndReport(Folder(), Month(""));
  ASSERT_TRUE(r.ok()) << r.refusal().toStdString();
  EXPECT_EQ(column(lines), before);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();

  // Without its record, the pair is read only after the question.
  QFile::remove(Folder() + maintenance::MonthRecordName("Data51_00.CSV"));
  conn().exec("DELETE FROM T_SI_MEISAI WHERE CID = '51' AND DENCODE = '99999'");
  const QString asked = Everything();
  r = ImportAndReport(Folder(), Month(""), [](const QString&) { return false; });
  EXPECT_TRUE(r.isCancelled());
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(Everything(), asked);
}

namespace {

// The export runs the database holds as begun and not finished (every run
// a table of the earlier form, without outcome, holds).
bool RunUnfinished(db::Connection& c, const QString& run) {
  if (!c.scalar("SELECT 1 FROM sqlite_master WHERE name = 'QUILBO_MONTH_RUN'").isValid()) return false;
  if (!c.scalar("SELECT 1 FROM pragma_table_info('QUILBO_MONTH_RUN') WHERE name = 'OUTCOME'").isValid())
    return c.scalar("SELECT 1 FROM QUILBO_MONTH_RUN WHERE RUN = ?", {run}).isValid();
  return c.scalar("SELECT 1 FROM QUILBO_MONTH_RUN WHERE RUN = ? AND COALESCE(OUTCOME, '') <> 'finished'", {run}).isValid();
}

// The export runs the database holds, each as its fields joined by "|".
QStringList StoredRuns(db::Connection& c) {
  QStringList out;
  db::Reader r = c.read("SELECT * FROM QUILBO_MONTH_RUN ORDER BY rowid");
  while (r.next()) {
    QStringList fields;
    for (int i = 0; i < r.columnCount(); ++i) fields << r.text(i);
    out << fields.join(u'|');
  }
  return out;
}

// Where a month export over an earlier pair is ended: after the new pair
// took its names, before the mark's commit; or after the commit, at the
// first removal of an earlier file (the writer's steps: the journal, three
// moves aside, three renames, then the earlier record's removal).
enum class ExportEnd { BeforeTheMark, AfterTheMark };

// Runs the export in a child process ended there; false when it was not.
bool EndExport(const QString& folder, const MonthChoice& month, ExportEnd end) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (end == ExportEnd::AfterTheMark) maintenance::SetWriterStepHook([](int step) {
        if (step == 8) ::_exit(0);
        return true;
      });
    const Result r =
        maintenance::WriteMonthPair(quilbo::Run().CurrentCID, folder, month, [end](maintenance::ExportStep s) {
          if (end == ExportEnd::BeforeTheMark && s == maintenance::ExportStep::PairInPlace) ::_exit(0);
        });
    ::_exit(r.ok() ? 2 : 1);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The month import from a picked folder as its screen runs it, every
// question answered yes.
Result ImportFromFolder(const QString& folder, const MonthChoice& month) {
  maintenance::MonthImportQuestions q;
  q.working = q.waiting = [] {};
  q.readUnchecked = [](const QString&) { return true; };
  q.retryWhileInUse = [] { return false; };
  return maintenance::ImportMonthFromFolder(quilbo::Run().CurrentCID, folder, month, q);
}

}  // namespace

// The pair and the lines' mark are one outcome. An export is ended (the
// process gone) after each of its steps and at each rename of its pair;
// then the folder is read as the next reader reads it: either the new pair
// counts and every line of it is marked, or no line is marked and a new
// pair standing in the folder counts as not written (the import refuses
// it, changing nothing). The next export then writes the pair whole.
TEST_F(MonthFiles, AnExportEndedAtAnyStepLeavesThePairAndTheMarkOneOutcome) {
  const MonthChoice may = Month("2024年5月");
  const QString recordName = maintenance::MonthRecordName("Data51_2024年5月.CSV");
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  const QString earlierRun = maintenance::ReadSetRecord(Folder(), recordName)->run;
  const auto earlier = Snapshot(Folder());
  const char* kMarked = "SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND DATEYM = '2024/05' AND KRBUKBN = '01'";
  using Step = maintenance::ExportStep;
  struct Case {
    std::optional<Step> after;  // ended after this step
    int rename = 0;             // or at this irreversible step of the pair's commit
  };
  std::vector<Case> cases = {{Step::RunBegun}, {Step::FilesWritten}, {Step::LinesMarked}, {Step::PairInPlace}, {}};
  for (int i = 1; i <= 7; ++i) cases.push_back({std::nullopt, i});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after ? int(*c.after) : 100 + c.rename);
    for (const QString& name : QDir(Folder()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(Folder() + name);
    for (auto it = earlier.begin(); it != earlier.end(); ++it) WriteBytes(Folder() + it.key(), it.value());
    conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51' AND DATEYM = '2024/05'");
    const QString before = Everything();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.rename > 0) maintenance::SetWriterStepHook([&](int step) {
          if (step == c.rename) ::_exit(0);
          return true;
        });
      const Result r = maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may, [&](Step s) {
        if (c.after && s == *c.after) ::_exit(0);
      });
      ::_exit(r.ok() ? 2 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const bool ended = WEXITSTATUS(status) == 0;
    const bool killed = c.after.has_value() || c.rename > 0;
    ASSERT_EQ(WEXITSTATUS(status), killed ? 0 : 2) << "the step was not reached";

    // As the next reader finds the folder.
    maintenance::RecoverInterruptedWrite(Folder(), recordName);
    const std::optional<maintenance::SetRecord> record = maintenance::ReadSetRecord(Folder(), recordName);
    ASSERT_TRUE(record.has_value());
    const bool newPair = record->run != earlierRun;
    const bool counts = newPair && !RunUnfinished(conn(), record->run);
    EXPECT_EQ(count(kMarked), counts ? 4 : 0);
    EXPECT_EQ(counts, !ended);
    if (newPair && !counts) {
      const QString state = Everything();
      errors.clear();
      const Result r = ImportAndReport(Folder(), may);
      EXPECT_FALSE(r.ok());
      EXPECT_TRUE(r.refusal().contains(QStringLiteral("没有完成"))) << r.refusal().toStdString();
      EXPECT_EQ(Everything(), state);
    }
    if (!ended) continue;
    EXPECT_EQ(Everything(), before);
    // The next export writes the pair whole and marks its lines.
    ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
    EXPECT_EQ(count(kMarked), 4);
    const std::optional<maintenance::SetRecord> next = maintenance::ReadSetRecord(Folder(), recordName);
    ASSERT_TRUE(next.has_value());
    EXPECT_FALSE(RunUnfinished(conn(), next->run));
    ASSERT_FALSE(next->files.empty());
    EXPECT_EQ(next->files[0].records, 4);
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// An export over May's earlier pair ended after the new pair took its
// names, before or after the mark's commit: the folder holds both pairs and
// the journal. Books that never knew that export (a database file that
// never exported, or one that exported other pairs: the folder copied to
// another installation, or the books made anew) cannot tell which pair
// counts. The month import and the next export refuse, saying why and what
// to do, and nothing changes, in the folder or in the books. The books that
// exported it then put the folder in order as the run's stored outcome
// says: the earlier pair back, or the new pair kept.
TEST_F(MonthFiles, AFolderLeftByAnExportTheBooksNeverKnewIsLeftAsItIs) {
  const MonthChoice may = Month("2024年5月");
  const QString recordName = maintenance::MonthRecordName("Data51_2024年5月.CSV");
  const char* kMarked = "SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND DATEYM = '2024/05' AND KRBUKBN = '01'";
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  const auto earlier = Snapshot(Folder());
  QString run;  // the ended export's
  struct Books {
    const char* what;
    std::function<void()> putAway, bringBack;
  };
  const Books others[] = {
      {"a database file that never exported",
       [&] { conn().exec("ALTER TABLE QUILBO_MONTH_RUN RENAME TO saved_run"); },
       [&] { conn().exec("ALTER TABLE saved_run RENAME TO QUILBO_MONTH_RUN"); }},
      {"books that exported other pairs",
       [&] {
         conn().exec("CREATE TABLE saved_run AS SELECT * FROM QUILBO_MONTH_RUN WHERE RUN = ?", {run});
         conn().exec("DELETE FROM QUILBO_MONTH_RUN WHERE RUN = ?", {run});
       },
       [&] {
         conn().exec("INSERT INTO QUILBO_MONTH_RUN SELECT * FROM saved_run");
         conn().exec("DROP TABLE saved_run");
       }},
  };
  auto runTable = [&] {
    if (!conn().scalar("SELECT 1 FROM sqlite_master WHERE name = 'QUILBO_MONTH_RUN'").isValid()) return QStringList{};
    return column("SELECT RUN FROM QUILBO_MONTH_RUN ORDER BY RUN");
  };
  for (const ExportEnd end : {ExportEnd::BeforeTheMark, ExportEnd::AfterTheMark}) {
    const bool marked = end == ExportEnd::AfterTheMark;
    SCOPED_TRACE(marked ? "ended after the mark's commit" : "ended before the mark's commit");
    for (const QString& name : QDir(Folder()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(Folder() + name);
    for (auto it = earlier.begin(); it != earlier.end(); ++it) WriteBytes(Folder() + it.key(), it.value());
    conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51' AND DATEYM = '2024/05'");
    ASSERT_TRUE(EndExport(Folder(), may, end)) << "the export was not ended there";
    const auto left = Snapshot(Folder());
    ASSERT_TRUE(left.contains("." + recordName + ".quilbo-journal"));
    for (auto it = earlier.begin(); it != earlier.end(); ++it)
      ASSERT_EQ(left.value("." + it.key() + ".quilbo-old"), it.value()) << it.key().toStdString();
    run = maintenance::ReadSetRecord(Folder(), recordName)->run;
    ASSERT_EQ(count(kMarked), marked ? 4 : 0);

    for (const Books& other : others) {
      SCOPED_TRACE(other.what);
      other.putAway();
      const QString books = Everything();
      const QStringList runs = runTable();
      const Result imported = ImportFromFolder(Folder(), may);
      EXPECT_TRUE(imported.isRefused());
      for (const char* said : {"现在的数据库文件中没有那次备份的记录", "无法确定那次备份是否完成", "文件夹没有改动",
                               "请先在做那次备份的电脑上"})
        EXPECT_TRUE(imported.refusal().contains(QString::fromUtf8(said))) << imported.refusal().toStdString();
      EXPECT_EQ(Snapshot(Folder()), left);
      EXPECT_EQ(Everything(), books);
      const Result exported = maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may);
      EXPECT_FALSE(exported.ok());
      ASSERT_EQ(exported.reports().size(), 1u);
      EXPECT_EQ(exported.reports()[0].text, imported.refusal());
      EXPECT_EQ(exported.reports()[0].procedure, "cmdStart_Click");
      EXPECT_EQ(Snapshot(Folder()), left);
      EXPECT_EQ(Everything(), books);
      EXPECT_EQ(runTable(), runs);
      other.bringBack();
    }

    // The books that exported it.
    maintenance::RecoverInterruptedWrite(Folder(), recordName);
    if (!marked) {
      EXPECT_EQ(Snapshot(Folder()), earlier);
      continue;
    }
    const QStringList names = Snapshot(Folder()).keys();
    EXPECT_EQ(names, (QStringList{"Data51_2024年5月.CSV", "Data51_2024年5月.SET", "Kaisha51_2024年5月.CSV"}));
    EXPECT_EQ(maintenance::ReadSetRecord(Folder(), recordName)->run, run);
    EXPECT_FALSE(RunUnfinished(conn(), run));
    EXPECT_EQ(count(kMarked), 4);
    ChangeTheDays(false);
    const Result r = ImportAndReport(Folder(), may);
    EXPECT_TRUE(r.ok()) << r.refusal().toStdString();
  }
  errors.clear();
}

// Books of the earlier form held only the runs begun and not finished, in
// a table without their outcome: a run stored there is unfinished (its
// earlier pair comes back), and the next export keeps its run, finished, in
// the same table beside it.
TEST_F(MonthFiles, ARunOfTheEarlierFormIsUnfinishedAndTheNextExportKeepsItsOutcome) {
  const MonthChoice may = Month("2024年5月");
  const QString recordName = maintenance::MonthRecordName("Data51_2024年5月.CSV");
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  const auto earlier = Snapshot(Folder());
  conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51' AND DATEYM = '2024/05'");
  ASSERT_TRUE(EndExport(Folder(), may, ExportEnd::BeforeTheMark));
  const QString ended = maintenance::ReadSetRecord(Folder(), recordName)->run;
  conn().exec("DROP TABLE QUILBO_MONTH_RUN");
  conn().exec("CREATE TABLE QUILBO_MONTH_RUN (RUN TEXT PRIMARY KEY, CID TEXT)");
  conn().exec("INSERT INTO QUILBO_MONTH_RUN (RUN, CID) VALUES (?, '51')", {ended});

  maintenance::RecoverInterruptedWrite(Folder(), recordName);
  EXPECT_EQ(Snapshot(Folder()), earlier);
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  const QString next = maintenance::ReadSetRecord(Folder(), recordName)->run;
  EXPECT_EQ(StoredRuns(conn()), (QStringList{ended + "|51|", next + "|51|finished"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND DATEYM = '2024/05' AND KRBUKBN = '01'"), 4);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// Another program holding the file (a write, or only a read whose end the
// mark's commit would have to wait for): the export is refused as in use
// before anything is written; no pair beside unmarked lines. The other
// program's commit stays, and once it is done the export goes through.
TEST_F(MonthFiles, AnExportWhileAnotherProgramHoldsTheFileWritesNothing) {
  using Holds = quilbo::testing::OtherProgram::Holds;
  const MonthChoice may = Month("2024年5月");
  for (const Holds holds : {Holds::Read, Holds::Write}) {
    SCOPED_TRACE(holds == Holds::Read ? "read" : "write");
    conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51'");
    const auto folder = Snapshot(Folder());
    quilbo::testing::OtherProgram other(conn().databasePath(), holds);
    ASSERT_TRUE(other.held());
    errors.clear();
    const Result r = maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may);
    EXPECT_TRUE(r.isDatabaseInUse());
    EXPECT_TRUE(r.reports().empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
    EXPECT_EQ(Snapshot(Folder()), folder);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_TRUE(other.finish());
    EXPECT_EQ(count("SELECT COUNT(*) FROM T_COMP_MAIN WHERE ZIP = 'OTHER'"), count("SELECT COUNT(*) FROM T_COMP_MAIN"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRBUKBN = '01'"), 0);
    ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND KRBUKBN = '01'"), 4);
  }
  // A program beginning to read while the export runs cannot hold up the
  // mark's commit after the pair is in place: the file is held exclusively.
  conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51'");
  std::unique_ptr<quilbo::testing::OtherProgram> reader;
  errors.clear();
  EXPECT_TRUE(
      Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may, [&](maintenance::ExportStep s) {
        if (s == maintenance::ExportStep::RunBegun)
          reader = std::make_unique<quilbo::testing::OtherProgram>(conn().databasePath(), Holds::Read);
      })));
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->held());
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND KRBUKBN = '01'"), 4);
}


// The mark's commit fails after it took effect (the disk fails the
// journal's sync once the database file is synced): the lines are marked
// and the run's mark is gone, so the pair in place is the one file that
// holds them. It stays, counts and reads back; nothing is left for the next
// export.
TEST_F(MonthFiles, AnExportWhoseCommitFailsAfterItTookEffectKeepsItsPair) {
  const MonthChoice may = Month("2024年5月");
  const QString recordName = maintenance::MonthRecordName("Data51_2024年5月.CSV");
  const QString before = State("51");
  bool faulted = false;
  {
    quilbo::testing::JournalSyncFault fault;
    conn().reopen();
    errors.clear();
    Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may, [&](maintenance::ExportStep s) {
      if (s == maintenance::ExportStep::PairInPlace) fault.arm();
    }));
    faulted = fault.failed();
    conn().close();
  }
  conn().reopen();
  ASSERT_TRUE(faulted) << "the commit met no failing sync";
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND KRBUKBN = '01'"), 4);
  EXPECT_FALSE(HasLines(may));
  const std::optional<maintenance::SetRecord> record = maintenance::ReadSetRecord(Folder(), recordName);
  ASSERT_TRUE(record.has_value()) << "the pair was removed";
  EXPECT_FALSE(RunUnfinished(conn(), record->run));
  ASSERT_FALSE(record->files.empty());
  EXPECT_EQ(record->files[0].records, 4);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();

  // The month's lines come back from the pair.
  ChangeTheDays(false);
  const Result r = ImportAndReport(Folder(), may);
  EXPECT_TRUE(r.ok()) << r.refusal().toStdString();
  EXPECT_EQ(State("51"), before);
}

// The folder holds May's earlier pair, its lines marked; they are taken back
// and exported again. The mark's commit fails without effect (the disk
// fails a sync, or fills and stays full): the export reports it, the lines
// stay unmarked, and the folder is as it was (at once, or, while the full
// disk hides the outcome, at the next reader), the earlier pair the one
// month file that holds them, whole and readable. The next export then goes
// through.
TEST_F(MonthFiles, AnExportWhoseCommitFailsLeavesTheEarlierPairAsItWas) {
  using Fault = quilbo::testing::CommitFault;
  const MonthChoice may = Month("2024年5月");
  const char* kMarked = "SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND DATEYM = '2024/05' AND KRBUKBN = '01'";
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  const auto earlier = Snapshot(Folder());
  ASSERT_EQ(earlier.size(), 3);
  for (const Fault::Kind kind : {Fault::Kind::SyncFails, Fault::Kind::DiskFull}) {
    SCOPED_TRACE(int(kind));
    for (const QString& name : QDir(Folder()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(Folder() + name);
    for (auto it = earlier.begin(); it != earlier.end(); ++it) WriteBytes(Folder() + it.key(), it.value());
    conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51' AND DATEYM = '2024/05'");
    Result r;
    bool faulted = false;
    {
      Fault fault(kind);
      conn().reopen();
      r = maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may, [&](maintenance::ExportStep s) {
        if (s == maintenance::ExportStep::PairInPlace) fault.arm();
      });
      faulted = fault.failed();
      fault.release();
      conn().close();
    }
    conn().reopen();
    ASSERT_TRUE(faulted) << "the commit met no failing disk";
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(count(kMarked), 0);
    EXPECT_TRUE(HasLines(may));
    auto names = [](const QMap<QString, QByteArray>& files) { return QStringList(files.keys()).join(u' ').toStdString(); };
    if (kind == Fault::Kind::DiskFull) {
      // The disk stayed full: the database could not tell the commit's
      // outcome then. Every earlier file is kept, and the next reader of
      // the folder, the disk freed, puts the earlier pair back.
      const auto left = Snapshot(Folder());
      for (auto it = earlier.begin(); it != earlier.end(); ++it)
        EXPECT_EQ(left.value("." + it.key() + ".quilbo-old"), it.value()) << it.key().toStdString();
      maintenance::RecoverInterruptedWrite(Folder(), maintenance::MonthRecordName("Data51_2024年5月.CSV"));
    }
    EXPECT_EQ(names(Snapshot(Folder())), names(earlier));
    EXPECT_TRUE(Snapshot(Folder()) == earlier);
    ChangeTheDays(false);
    errors.clear();
    EXPECT_TRUE(ImportAndReport(Folder(), may).ok());
    conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51' AND DATEYM = '2024/05'");
    ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
    EXPECT_EQ(count(kMarked), 4);
    EXPECT_EQ(Snapshot(Folder()).size(), 3);
  }
  errors.clear();
}

// The mark's commit fails and the disk then cannot even be read: whether
// the lines are marked cannot be known. The export reports failure and
// changes nothing more: the new pair stays in place and the earlier one
// aside with the journal, none of it lost. Once the database can be read
// again, the next reader of the folder asks it: the run still stored, the
// earlier pair comes back whole.
TEST_F(MonthFiles, AnExportWhoseOutcomeCannotBeReadKeepsBothPairs) {
  using Fault = quilbo::testing::CommitFault;
  const MonthChoice may = Month("2024年5月");
  const QString recordName = maintenance::MonthRecordName("Data51_2024年5月.CSV");
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  const auto earlier = Snapshot(Folder());
  const QString earlierRun = maintenance::ReadSetRecord(Folder(), recordName)->run;
  conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51' AND DATEYM = '2024/05'");
  Result r;
  QMap<QString, QByteArray> left;
  {
    Fault fault(Fault::Kind::DiskFullAndUnreadable);
    conn().reopen();
    r = maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may, [&](maintenance::ExportStep s) {
      if (s == maintenance::ExportStep::PairInPlace) fault.arm();
    });
    ASSERT_TRUE(fault.failed());
    left = Snapshot(Folder());
    // While the database cannot tell, no reader of the folder decides.
    EXPECT_THROW(maintenance::RecoverInterruptedWrite(Folder(), recordName), Failure);
    EXPECT_EQ(Snapshot(Folder()), left);
    fault.release();
    conn().close();
  }
  conn().reopen();
  EXPECT_FALSE(r.ok());
  const std::optional<maintenance::SetRecord> record = maintenance::ReadSetRecord(Folder(), recordName);
  ASSERT_TRUE(record.has_value()) << "the pair was removed";
  EXPECT_NE(record->run, earlierRun);
  for (auto it = earlier.begin(); it != earlier.end(); ++it)
    EXPECT_EQ(left.value("." + it.key() + ".quilbo-old"), it.value()) << it.key().toStdString();
  EXPECT_TRUE(RunUnfinished(conn(), record->run));
  // Another program holding the database file: the folder stays as it is
  // and the failure is the file in use, for the operation to ask again.
  {
    quilbo::testing::OtherProgram other(conn().databasePath(), quilbo::testing::OtherProgram::Holds::Exclusive);
    ASSERT_TRUE(other.held());
    const auto before = Snapshot(Folder());
    try {
      maintenance::RecoverInterruptedWrite(Folder(), recordName);
      ADD_FAILURE() << "recovered without asking the database";
    } catch (const Failure& e) {
      EXPECT_TRUE(Result::error(e, QStringLiteral("cmdStart_Click")).isDatabaseInUse()) << e.text().toStdString();
    }
    EXPECT_EQ(Snapshot(Folder()), before);
  }
  maintenance::RecoverInterruptedWrite(Folder(), recordName);
  EXPECT_EQ(Snapshot(Folder()), earlier);
  errors.clear();
}

// The disk fails from the mark's commit on, and the folder is then copied
// to another installation: the commit took effect before it failed, or
// every write fails with an I/O error, or the database cannot even be read
// back. The export decides what its books can tell (the new pair kept, or
// the earlier pair back); what they cannot tell stays, both pairs and the
// journal, and that copy is then refused by books that never knew the
// export, unchanged. Read by the exporting books, the disk mended, the
// folder and its copy end alike: the new pair only with its lines marked.
// The recovery of a pair an export left half-way asks the books how the
// export ended. While another program holds the database file it cannot:
// the import asks to try again (a No is a cancel, the folder untouched),
// and once the file is free it puts the earlier pair back and reads it.
TEST_F(MonthFiles, AFolderLeftHalfWayWhileTheFileIsHeldIsAskedAbout) {
  const MonthChoice may = Month("2024年5月");
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  const auto earlier = Snapshot(Folder());
  conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51' AND DATEYM = '2024/05'");
  ASSERT_TRUE(EndExport(Folder(), may, ExportEnd::BeforeTheMark)) << "the export was not ended there";
  const auto left = Snapshot(Folder());
  int asked = 0;
  maintenance::MonthImportQuestions q;
  q.working = q.waiting = [] {};
  q.readUnchecked = [](const QString&) { return true; };
  using quilbo::testing::OtherProgram;
  auto other = std::make_unique<OtherProgram>(conn().databasePath(), OtherProgram::Holds::Exclusive);
  ASSERT_TRUE(other->held());
  q.retryWhileInUse = [&] {
    ++asked;
    return false;
  };
  const Result declined = maintenance::ImportMonthFromFolder(quilbo::Run().CurrentCID, Folder(), may, q);
  EXPECT_TRUE(declined.isCancelled()) << quilbo::testing::ResultTexts(declined).join(" | ").toStdString();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Snapshot(Folder()), left);
  asked = 0;
  q.retryWhileInUse = [&] {
    ++asked;
    other.reset();
    return true;
  };
  const Result retried = maintenance::ImportMonthFromFolder(quilbo::Run().CurrentCID, Folder(), may, q);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(retried.ok()) << quilbo::testing::ResultTexts(retried).join(" | ").toStdString();
  // The earlier pair back in place, nothing of the ended export's left.
  EXPECT_EQ(Snapshot(Folder()), earlier);
}

TEST_F(MonthFiles, AFolderAnExportLeftOnAFailingDiskIsDecidedOnlyByItsBooks) {
  using quilbo::testing::CommitFault;
  using quilbo::testing::JournalSyncFault;
  using quilbo::testing::WriteFault;
  const MonthChoice may = Month("2024年5月");
  const QString recordName = maintenance::MonthRecordName("Data51_2024年5月.CSV");
  const char* kMarked = "SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND DATEYM = '2024/05' AND KRBUKBN = '01'";
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  const auto earlier = Snapshot(Folder());
  struct Case {
    const char* what;
    // Runs the export on the failing disk; true when the disk failed it.
    std::function<bool()> exportOnIt;
    bool leftForTheNextReader;
  };
  Result exported;
  auto onFailingDisk = [&](auto& fault, auto release) {
    conn().reopen();
    exported = maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may, [&](maintenance::ExportStep s) {
      if (s == maintenance::ExportStep::PairInPlace) fault.arm();
    });
    release(fault);
    conn().close();
    return true;
  };
  const Case cases[] = {
      {"the commit took effect, then failed",
       [&] {
         JournalSyncFault fault;
         return onFailingDisk(fault, [](JournalSyncFault&) {}) && fault.failed();
       },
       false},
      {"every write fails", [&] {
         WriteFault fault;
         return onFailingDisk(fault, [](WriteFault& f) { f.disarm(); }) && fault.failures() > 0;
       },
       false},
      {"nothing can be read back", [&] {
         CommitFault fault(CommitFault::Kind::DiskFullAndUnreadable);
         return onFailingDisk(fault, [](CommitFault& f) { f.release(); }) && fault.failed();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : QDir(Folder()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(Folder() + name);
    for (auto it = earlier.begin(); it != earlier.end(); ++it) WriteBytes(Folder() + it.key(), it.value());
    conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51' AND DATEYM = '2024/05'");
    const bool failed = c.exportOnIt();
    conn().reopen();
    ASSERT_TRUE(failed) << "the export met no failing disk";
    // A commit that failed after it took effect is the export done.
    EXPECT_EQ(exported.ok(), count(kMarked) == 4);
    const auto left = Snapshot(Folder());
    EXPECT_EQ(left.contains("." + recordName + ".quilbo-journal"), c.leftForTheNextReader);
    QTemporaryDir copyDir;
    const QString copy = copyDir.path() + QLatin1Char('/');
    for (auto it = left.begin(); it != left.end(); ++it) WriteBytes(copy + it.key(), it.value());

    // The copy read by books that never knew the export.
    if (c.leftForTheNextReader) {
      conn().exec("ALTER TABLE QUILBO_MONTH_RUN RENAME TO saved_run");
      const QString books = Everything();
      const Result imported = ImportFromFolder(copy, may);
      EXPECT_TRUE(imported.isRefused());
      EXPECT_TRUE(imported.refusal().contains(QStringLiteral("现在的数据库文件中没有那次备份的记录"))) << imported.refusal().toStdString();
      EXPECT_EQ(Snapshot(copy), left);
      EXPECT_EQ(Everything(), books);
      conn().exec("ALTER TABLE saved_run RENAME TO QUILBO_MONTH_RUN");
    }

    // The exporting books.
    for (const QString& folder : {Folder(), copy}) {
      if (folder == copy && !c.leftForTheNextReader) continue;
      maintenance::RecoverInterruptedWrite(folder, recordName);
      const std::optional<maintenance::SetRecord> record = maintenance::ReadSetRecord(folder, recordName);
      ASSERT_TRUE(record.has_value());
      EXPECT_EQ(Snapshot(folder).size(), 3);
      if (count(kMarked) == 0) {
        EXPECT_EQ(Snapshot(folder), earlier);
      } else {
        EXPECT_EQ(count(kMarked), 4);
        EXPECT_FALSE(RunUnfinished(conn(), record->run));
        EXPECT_NE(Snapshot(folder), earlier);
      }
    }
  }
  errors.clear();
}

// A good export whose removal of an earlier file moved aside fails leaves
// nothing hidden for good: the journal stays with it, and the next reader
// removes it, the bytes being the earlier file's; a file put there in its
// place is kept and refused.
TEST_F(MonthFiles, AnEarlierFileLeftAsideByAGoodExportIsRemovedByTheNextReader) {
  const MonthChoice may = Month("2024年5月");
  const QString recordName = maintenance::MonthRecordName("Data51_2024年5月.CSV");
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  for (const bool foreign : {false, true}) {
    SCOPED_TRACE(foreign);
    conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51' AND DATEYM = '2024/05'");
    // Steps: the journal, three moves aside, three renames; then the
    // earlier record's removal, which fails.
    maintenance::SetWriterStepHook([](int step) { return step != 8; });
    const bool written = Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may));
    maintenance::SetWriterStepHook({});
    ASSERT_TRUE(written);
    const QString hidden = Folder() + "." + recordName + ".quilbo-old";
    ASSERT_TRUE(QFileInfo::exists(hidden));
    if (foreign) {
      QFile f(hidden);
      ASSERT_TRUE(f.open(QIODevice::Append));
      f.write("x");
    }
    const auto before = Snapshot(Folder());
    if (foreign) {
      EXPECT_THROW(maintenance::RecoverInterruptedWrite(Folder(), recordName), Failure);
      EXPECT_EQ(Snapshot(Folder()), before);
      QFile::remove(hidden);
      QFile::remove(Folder() + "." + recordName + ".quilbo-journal");
      continue;
    }
    ASSERT_NO_THROW(maintenance::RecoverInterruptedWrite(Folder(), recordName));
    const QStringList names = Snapshot(Folder()).keys();
    EXPECT_EQ(names, (QStringList{"Data51_2024年5月.CSV", "Data51_2024年5月.SET", "Kaisha51_2024年5月.CSV"}));
  }
  errors.clear();
}

// A year from 2024/03/16 to 2025/03/15 shares March 2025 with the next
// year. The pair of the next year's March, exported from a copy of the
// books carried into that year, is refused by the books before the
// year-end, with or without its record: it cannot hold the old year's days
// of that month, and those stay.
TEST_F(MonthFiles, APairOfAnotherYearsMonthIsRefusedAndRemovesNoLine) {
  const QString path = conn().databasePath();
  const MonthChoice march = Month("2025年3月");
  auto setYear = [&](const char* kisyu, const char* kimatu, const char* inputEnd) {
    conn().exec("UPDATE T_COMP_MAIN SET KISYU = ?, KIMATU = ?, SIINLDAY = ? WHERE CID = '51'",
                {QString::fromLatin1(kisyu), QString::fromLatin1(kimatu), QString::fromLatin1(inputEnd)});
    ASSERT_TRUE(Reported(ledger::ResetCompanyData(quilbo::Run().CurrentCID)));
  };
  setYear("2024/03/16", "2025/03/15", "2025/06/15");
  Clock::setToday(QDate(2025, 3, 20));
  ASSERT_TRUE(Reported(entry::make_new_siwake_data("51", "2024/03/16", "2025/06/15").result));
  ASSERT_TRUE(Save(Day("2025/03/10", {{"180", "100"}})));
  QTemporaryDir copies;
  const QString oldBooks = copies.filePath("old.mdb");
  conn().close();
  ASSERT_TRUE(QFile::copy(path, oldBooks));
  conn().reopen();
  // The books carried into the next year: 50 on a day of its first month.
  setYear("2025/03/16", "2026/03/15", "2026/03/15");
  ASSERT_TRUE(Save(Day("2025/03/20", {{"180", "50"}})));
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), march)));
  conn().close();
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::copy(oldBooks, path));
  conn().reopen();

  const QString before = Everything();
  const char* kOldSale = "SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND SIDAY = '2025/03/10'";
  ASSERT_GT(count(kOldSale), 0);
  for (const bool withRecord : {true, false}) {
    SCOPED_TRACE(withRecord ? "with its record" : "without its record");
    if (!withRecord) {
      ASSERT_TRUE(QFile::remove(Folder() + maintenance::MonthRecordName("Data51_2025年3月.CSV")));
    }
    const Result r = ImportAndReport(Folder(), march, [](const QString&) { return true; });
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.refusal().contains(QStringLiteral("这对文件是 2025/03/16～2026/03/15 会计年度的 2025年3月 的数据，"
                                                  "当前载入的是 2024/03/16～2025/03/15 会计年度，不能恢复到这个年度。")))
        << r.refusal().toStdString();
    EXPECT_EQ(Everything(), before);
    EXPECT_GT(count(kOldSale), 0);
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// The database file that cannot be written (read only, a full disk) or
// that another program holds (writing, or reading so that a commit would
// wait): the export and the import name the trouble as the user can mend
// it, or say the file is in use (the screen asks to try again), and change
// nothing.
TEST_F(MonthFiles, AFileThatCannotBeWrittenOrIsHeldIsNamedAndNothingChanges) {
  using quilbo::testing::OtherProgram;
  const MonthChoice may = Month("2024年5月");
  const QString path = conn().databasePath();
  QTemporaryDir pairDir;
  const QString pairFolder = pairDir.path() + QLatin1Char('/');
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, pairFolder, may)));
  conn().exec("UPDATE T_SI_MEISAI SET KRBUKBN = '00' WHERE CID = '51'");
  ChangeTheDays(false);

  std::unique_ptr<OtherProgram> other;
  auto fullDisk = [&](bool on) {
    // SQLite's own refusal, as a full disk gives it, on the lines' writes.
    for (const char* event : {"INSERT", "UPDATE"})
      conn().exec(on ? QStringLiteral("CREATE TEMP TRIGGER full_%1 BEFORE %1 ON T_SI_MEISAI "
                                      "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                           .arg(QString::fromLatin1(event))
                     : QStringLiteral("DROP TRIGGER temp.full_%1").arg(QString::fromLatin1(event)));
  };
  struct Case {
    const char* what;
    std::function<void()> arrange, undo;
    QString message;  // empty: in use
  };
  const Case cases[] = {
      // SQLite's refusal to write the file (the superuser writes a file
      // whatever its mode says, so the connection is made read-only).
      {"read only", [&] { conn().exec("PRAGMA query_only = ON"); }, [&] { conn().exec("PRAGMA query_only = OFF"); },
       db::DatabaseReadOnlyMessage(path)},
      {"disk full", [&] { fullDisk(true); }, [&] { fullDisk(false); }, db::DatabaseDiskFullMessage(path)},
      {"another program writing",
       [&] { other = std::make_unique<OtherProgram>(path, OtherProgram::Holds::Write); },
       [&] { other.reset(); }, {}},
      {"another program reading",
       [&] { other = std::make_unique<OtherProgram>(path, OtherProgram::Holds::Read); },
       [&] { other.reset(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString before = Everything();
    const auto folder = Snapshot(Folder());
    c.arrange();
    if (other) { ASSERT_TRUE(other->held()); }
    const Result exported = maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may);
    const Result imported = maintenance::ImportMonthFiles(quilbo::Run().CurrentCID, pairFolder, may);
    c.undo();
    EXPECT_FALSE(exported.ok());
    EXPECT_FALSE(imported.ok());
    EXPECT_TRUE(imported.refusal().isEmpty()) << imported.refusal().toStdString();
    const std::pair<const Result*, const char*> outcomes[] = {{&exported, "cmdStart_Click"},
                                                              {&imported, "cmdStr_Click"}};
    for (const auto& [result, procedure] : outcomes) {
      SCOPED_TRACE(procedure);
      EXPECT_EQ(result->isDatabaseInUse(), c.message.isEmpty());
      if (c.message.isEmpty()) {
        EXPECT_TRUE(result->reports().empty());
      } else {
        EXPECT_EQ(result->reports(),
                  (std::vector<Report>{{Report::Kind::StandardError, kOwnError, c.message, procedure, false}}));
      }
    }
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(Snapshot(Folder()), folder);
    EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE KRBUKBN = '01'"), 0);
    EXPECT_FALSE(conn().inTransaction());
  }
  // With the file free again both go through.
  EXPECT_TRUE(Reported(maintenance::WriteMonthPair(quilbo::Run().CurrentCID, Folder(), may)));
  EXPECT_TRUE(ImportAndReport(pairFolder, may).ok());
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// The month files work on the set they are told, whatever set the run
// state names: its months, its lines, its pair.
TEST_F(MonthFiles, TheMonthFilesWorkOnTheSetTheyAreTold) {
  const MonthChoice may = Month("2024年5月");
  const QString exported = State("51");
  quilbo::Run().CurrentCID = QStringLiteral("52");
  QStringList labels;
  ASSERT_TRUE(Reported(maintenance::ReadMonthLabels("51", labels, "FormInit")));
  EXPECT_TRUE(labels.contains(QStringLiteral("2024年5月"))) << labels.join(u' ').toStdString();
  bool has = false;
  ASSERT_TRUE(Reported(maintenance::HasExportLines("51", may, has, "cmdStart_Click")));
  EXPECT_TRUE(has);
  ASSERT_TRUE(Reported(maintenance::WriteMonthPair("51", Folder(), may)));
  EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("Data51_2024年5月.CSV")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51' AND KRBUKBN = '01'"), 4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '52' AND KRBUKBN = '01'"), 0);

  ChangeTheDays(false);
  const QString other = State("52");
  ASSERT_TRUE(Reported(maintenance::ImportMonthFiles("51", Folder(), may)));
  EXPECT_EQ(State("51").split(u'\n'), exported.split(u'\n'));
  EXPECT_EQ(State("52"), other);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}
