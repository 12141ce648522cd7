// The set's stored annual vector (P_KESANSYO) and the annual profit
// statement's previous-year column through year-ends, backups of 23 and 11
// files, restores of any earlier backup and the previous-year switch in and
// out, against a plain recomputation from the journal lines of the year the
// books archive.
//
// The recomputation knows nothing of the totals or the statement's rules:
// the random books hold sales (180), one expense (265), an other income
// (316), a distribution (351) and bookings to the opening undistributed
// profit (171), each against cash; the vector of a year is then the sums of
// those lines as the statement's form places them, and the next year opens
// 171 at the undistributed profit.
#include <gtest/gtest.h>

#include <QDir>
#include <array>
#include <optional>
#include <random>

#include "books/annual_statement.h"
#include "ledger/ledger_fixture.h"
#include "ledger/month_closing.h"
#include "ledger/row_writers.h"
#include "maintenance/backup_writer.h"
#include "maintenance/edition_exchange.h"
#include "maintenance/record_file.h"
#include "maintenance/restore_load.h"
#include "fixtures/result_texts.h"
#include "maintenance/year_end.h"
#include "maintenance/year_end_internal.h"
#include "platform/text/dates.h"

using namespace quilbo;
using quilbo::testing::NoteResult;

namespace {

using Vector = std::array<Money, 64>;  // KIN1 to KIN64

Money M(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

struct Line {
  QString day, kr, ks;
  Money amount;
};

// One fiscal year as the plain recomputation sees it.
struct PlainYear {
  QString start, end;
  Money opening171;
  std::vector<Line> lines;

  // Credit less debit of an account over the year's lines.
  Money credit(const char* code) const {
    Money m;
    for (const Line& l : lines) {
      if (l.ks == QLatin1String(code)) m += l.amount;
      if (l.kr == QLatin1String(code)) m -= l.amount;
    }
    return m;
  }
  // The annual profit and distribution statement of the year.
  Vector vector() const {
    Vector v{};
    const Money sales = credit("180"), expense = -credit("265"), income = credit("316");
    const Money broughtForward = opening171 + credit("171"), distributed = -credit("351");
    v[0] = v[4] = v[13] = sales;                 // sales, their profit, the operating profit
    v[16] = expense;                             // selling expenses
    v[19] = sales - expense;                     // operating profit
    v[24] = v[27] = income;                      // the other income
    v[38] = v[42] = sales - expense + income;    // total profit, net profit
    v[43] = broughtForward;                      // undistributed profit at the year's start
    v[46] = v[56] = v[42] + broughtForward;      // profit available for distribution
    v[57] = distributed;                         // profit payable
    v[62] = v[56] - distributed;                 // undistributed profit
    v[63] = v[62] < Money() ? -v[62] : Money();  // uncovered loss
    return v;
  }
};

// What the set's books hold of the years: the loaded year, the archived
// year and the year whose vector the archive keeps.
struct PlainBooks {
  PlainYear current;
  std::optional<PlainYear> archived;
  std::optional<PlainYear> beforeArchived;
};

std::string Text(const Vector& v) {
  QStringList parts;
  for (int k = 0; k < 64; ++k)
    if (!v[k].isZero()) parts << QStringLiteral("KIN%1=%2").arg(k + 1).arg(v[k].toPlainString());
  return parts.isEmpty() ? std::string("zeros") : parts.join(' ').toStdString();
}

struct Backup {
  QString folder;
  int files;
  PlainBooks books;
};

// Set 02 on the shipped chart, years from January 2024, the real annual
// statement handed to the year-end; the operations as the screens run
// them, without the screens.
class RestoredYears : public quilbo::testing::LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    const QString name = QStringLiteral("零售业");
    quilbo::Run().CurrentCID = "02";
    quilbo::Run().AppFolder = db_->folder();
    quilbo::Run().NowYearLoaded = true;
    QStringList record;
    for (int i = 0; i < 27; ++i) record << QString();
    record[0] = "02";
    record[1] = name;
    record[13] = "2024/01/01";
    record[14] = "2024/12/31";
    record[15] = "1";
    record[18] = "1";
    record[21] = "2024/01";
    record[24] = "2024/12/31";
    conn().exec("DELETE FROM T_COMP_MAIN WHERE CID = '02'");
    conn().exec("DELETE FROM WK_COMPANY");
    ASSERT_TRUE(ledger::WriteCompanyTable(ledger::RowValues(record), "T_COMP_MAIN"));
    ASSERT_TRUE(ledger::WriteCompanyTable(ledger::RowValues(record), "WK_COMPANY"));
    conn().exec("INSERT INTO T_KANJO SELECT KOCODE, KMCODE, KNBUN, KANNAME, SYORIKBN, TAIKBN, TOCODE, BUNCODE, NOCNG, "
                "BUMONSET, HOJOSET, HOSETNO, SIYOU, PCODE1, PCODE2, PCODE3, KAIPAGE, KISYUZAN, AICODE, DAIBUN, TYUBUN, "
                "SYOBUN, JUN, KISYUMKBN FROM MT_KANJO");
    conn().exec("INSERT INTO T_KISYUZAN (CID, KOCODE, KMCODE, KANNAME, KISYUZAN, SIYOU, RATE) "
                "SELECT '02', KOCODE, KMCODE, KANNAME, KISYUZAN, SIYOU, 0 FROM T_KANJO");
    ASSERT_TRUE(ledger::SetDayInputData(quilbo::Run().CurrentCID, "2024/01", "2024/12"));
    ASSERT_TRUE(ledger::SetTukisimeData(quilbo::Run().CurrentCID, "2024/01", "2024/12"));
    books_.current = {"2024/01/01", "2024/12/31", Money(), {}};
  }
  PlainYear& loaded() { return switchedIn_ ? *books_.archived : books_.current; }

  // A voucher of one line into the loaded year, as the day sheet saves it.
  void Enter(const Line& l) {
    const int last = conn().scalar("SELECT COALESCE(MAX(DENCODE), '0') FROM T_SIWAKE WHERE CID = '02'").toInt();
    const QString den = QStringLiteral("%1").arg(last + 1, 5, 10, QLatin1Char('0'));
    conn().exec("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, SAKUSEIDAY, KESSAN) VALUES ('02', ?, ?, ?, ?, '1')",
                {den, den, l.day, l.day});
    conn().exec("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRKIN, KSKOCODE, KSKIN, "
                "TEKIYO) VALUES (?, '001', '02', ?, ?, '1', ?, ?, ?, ?, '随机')",
                {den, l.day, l.day.left(7), l.kr, db::Bind(l.amount), l.ks, db::Bind(l.amount)});
    ASSERT_TRUE(ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, "Kanjo", "0", l.day.left(7), l.day.left(7)));
    ASSERT_TRUE(ledger::UpdateTukiSimebi(quilbo::Run().CurrentCID, "Hojo", "0", l.day.left(7), l.day.left(7)));
    loaded().lines.push_back(l);
  }
  void Sale(const QString& day, const char* amount) { Enter({day, "004", "180", M(amount)}); }

  void YearEnd() {
    QStringList boxes;
    const maintenance::FiscalYear year = maintenance::WorkingFiscalYear();
    ASSERT_TRUE(maintenance::DaysAfterYearEnd(quilbo::Run().CurrentCID, year).isEmpty());
    ASSERT_TRUE(NoteResult(maintenance::CarryForward(quilbo::Run().CurrentCID, year, Money()), boxes))
        << boxes.join(" | ").toStdString();
    PlainYear next{maintenance::NextStartDate(year.endDate), maintenance::NextEndDate(year.endDate),
                   books_.current.vector()[62], {}};
    books_.beforeArchived = books_.archived;
    books_.archived = books_.current;
    books_.current = next;
  }

  // A backup into a new folder, as the backup screen writes it (all 23
  // files) or as the current year is kept (11).
  Backup BackUp(int files) {
    const QString folder = db_->folder() + QStringLiteral("backup%1/").arg(++folders_);
    EXPECT_TRUE(QDir().mkpath(folder));
    maintenance::BackupRequest r;
    r.folder = maintenance::BackupFolder::Chosen;
    r.chosenFolder = folder;
    r.rows = files == 11 ? maintenance::BackupRows::CurrentYear : maintenance::BackupRows::All;
    r.showNotice = false;
    QStringList boxes;
    EXPECT_TRUE(NoteResult(maintenance::DataBackUp(quilbo::Run().CurrentCID, r), boxes))
        << boxes.join(" | ").toStdString();
    return {folder, files, books_};
  }

  // The restore as the backup screen runs it once the folder is picked and
  // the question answered: false when the checks refuse the folder.
  bool Restore(const Backup& b) {
    QStringList boxes;
    try {
      const maintenance::FolderContents contents =
          maintenance::ReadFolderContents(b.folder, maintenance::SetKind::Backup, b.files);
      bool current = false;
      EXPECT_TRUE(NoteResult(maintenance::check_company(quilbo::Run().CurrentCID, b.folder, current), boxes) &&
                  current);
      maintenance::CheckBackupFolder(quilbo::Run().CurrentCID, b.folder, contents.fileCount,
                                     maintenance::SetKind::Backup, contents.record ? &*contents.record : nullptr);
      maintenance::BooksRecordState state;
      const bool restored =
          NoteResult(maintenance::RestoreSet(quilbo::Run().CurrentCID, b.folder, contents.fileCount, state), boxes);
      EXPECT_TRUE(restored) << boxes.join(" | ").toStdString();
      if (!restored) return false;
    } catch (const maintenance::RecordFileError& e) {
      refusal_ = e.message();
      return false;
    }
    if (b.files == 23) {
      books_ = b.books;
    } else {
      books_.current = b.books.current;
    }
    return true;
  }

  void SwitchIn() {
    QStringList boxes;
    maintenance::BackupRequest r;
    r.folder = maintenance::BackupFolder::Temp;
    r.rows = maintenance::BackupRows::CurrentYear;
    r.showNotice = false;
    ASSERT_TRUE(NoteResult(maintenance::DataBackUp(quilbo::Run().CurrentCID, r), boxes))
        << boxes.join(" | ").toStdString();
    ASSERT_TRUE(NoteResult(maintenance::SwitchToPreviousYearWithoutCopy(quilbo::Run().CurrentCID), boxes))
        << boxes.join(" | ").toStdString();
    switchedIn_ = true;
  }
  void SwitchOut() {
    QStringList boxes;
    const maintenance::FiscalYear year = maintenance::WorkingFiscalYear();
    const QString held = maintenance::CurrentYearFolder(quilbo::Run().AppFolder, quilbo::Run().CurrentCID);
    ASSERT_TRUE(NoteResult(
        maintenance::ReturnToCurrentYearNow(quilbo::Run().CurrentCID, held, year.startYM(), year.endYM(), year.endDate),
        boxes))
        << boxes.join(" | ").toStdString();
    switchedIn_ = false;
    books_.current.opening171 = books_.archived->vector()[62];
  }

  // The set's stored vectors, "KIN1|DATEYMD".
  QStringList Stored() {
    return column("SELECT printf('%.2f', KIN1 / 10000.0) || '|' || DATEYMD FROM P_KESANSYO WHERE CID = '02'");
  }
  // The annual profit statement's two columns as the statement screen builds them.
  std::pair<Vector, Vector> Columns() {
    EXPECT_EQ(Annual(books::AnnualKind::ProfitStatement), books::AnnualBuild::Built);
    return {Read("P_KESANSYO_S"), Read("P_KESANSYO_E")};
  }
  Vector Read(const QString& table, const QString& where = "1 = 1") {
    QStringList kin;
    for (int k = 1; k <= 64; ++k) kin << QStringLiteral("KIN%1").arg(k);
    Vector v{};
    db::Reader r = conn().read(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(kin.join(','), table, where));
    if (r.next())
      for (int k = 0; k < 64; ++k) v[k] = r.money(k);
    return v;
  }

  // The stored vector and both columns against the recomputation; the
  // mismatches found, empty when everything agrees.
  QStringList Mismatches() {
    QStringList out;
    const std::optional<PlainYear>& from = switchedIn_ ? books_.beforeArchived : books_.archived;
    const QStringList dates = column("SELECT DATEYMD FROM P_KESANSYO WHERE CID = '02'");
    const QStringList expectedDates = from ? QStringList{from->end} : QStringList{};
    if (dates != expectedDates)
      out << QStringLiteral("stored vectors dated %1, recomputed %2").arg(dates.join(','), expectedDates.join(','));
    else if (from && Read("P_KESANSYO", "CID = '02'") != from->vector())
      out << QStringLiteral("stored vector %1, recomputed %2")
                 .arg(QString::fromStdString(Text(Read("P_KESANSYO", "CID = '02'"))),
                      QString::fromStdString(Text(from->vector())));
    const auto [previous, year] = Columns();
    const Vector expectedPrevious =
        from && maintenance::NextStartDate(from->end) == loaded().start ? from->vector() : Vector{};
    if (previous != expectedPrevious)
      out << QStringLiteral("previous-year column %1, recomputed %2")
                 .arg(QString::fromStdString(Text(previous)), QString::fromStdString(Text(expectedPrevious)));
    if (year != loaded().vector())
      out << QStringLiteral("the year's column %1, recomputed %2")
                 .arg(QString::fromStdString(Text(year)), QString::fromStdString(Text(loaded().vector())));
    return out;
  }

  PlainBooks books_;
  bool switchedIn_ = false;
  int folders_ = 0;
  QString refusal_;
};

// The previous year's column of books with one sale a year: the sale runs
// through to the net profit, and with the profit brought into that year to
// the undistributed profit.
void ExpectPreviousColumn(const Vector& previous, const char* sale, const char* broughtForward) {
  for (int kin : {1, 5, 14, 20, 39, 43}) EXPECT_EQ(previous[kin - 1], M(sale)) << "KIN" << kin;
  EXPECT_EQ(previous[43], M(broughtForward)) << "KIN44";
  for (int kin : {47, 57, 63}) EXPECT_EQ(previous[kin - 1], M(sale) + M(broughtForward)) << "KIN" << kin;
}

}  // namespace

// A backup made during 2025 is restored after the year-ends of 2025 and
// 2026: the restored 2025 takes the vector of the 2024 it archives.
TEST_F(RestoredYears, ARestoreUndoingTwoYearEndsStoresTheArchivedYearsVector) {
  Sale("2024/06/10", "100");
  YearEnd();
  Sale("2025/06/10", "200");
  const Backup b = BackUp(23);
  YearEnd();
  Sale("2026/06/10", "300");
  YearEnd();
  ASSERT_EQ(Stored(), QStringList{"300.00|2026/12/31"});

  ASSERT_TRUE(Restore(b)) << refusal_.toStdString();
  EXPECT_EQ(column("SELECT KISYU FROM WK_COMPANY"), QStringList{"2025/01/01"});
  EXPECT_EQ(Stored(), QStringList{"100.00|2024/12/31"});
  ExpectPreviousColumn(Columns().first, "100", "0");
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// Restored back to 2025 and forward again to a backup made during 2026:
// 2026 takes the vector of the 2025 it archives, not the one of 2024 the
// first restore stored.
TEST_F(RestoredYears, ARestoreForwardAgainStoresTheLaterArchivedYearsVector) {
  Sale("2024/06/10", "100");
  YearEnd();
  Sale("2025/06/10", "200");
  const Backup b2 = BackUp(23);
  YearEnd();
  Sale("2026/06/10", "300");
  const Backup b3 = BackUp(23);

  ASSERT_TRUE(Restore(b2)) << refusal_.toStdString();
  ASSERT_TRUE(Restore(b3)) << refusal_.toStdString();
  EXPECT_EQ(column("SELECT KISYU FROM WK_COMPANY"), QStringList{"2026/01/01"});
  EXPECT_EQ(Stored(), QStringList{"200.00|2025/12/31"});
  ExpectPreviousColumn(Columns().first, "200", "100");
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

// The exchange import replaces the archive as a restore does: books
// exported during 2025 and read back after the year-end of 2025 take the
// vector of the 2024 they archive, not the 2025 one stored before.
TEST_F(RestoredYears, AnExchangeImportUndoingAYearEndStoresTheArchivedYearsVector) {
  Sale("2024/06/10", "100");
  YearEnd();
  Sale("2025/06/10", "200");
  const QString folder = db_->folder() + QStringLiteral("exchange/");
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    QStringList boxes;
    ASSERT_TRUE(NoteResult(maintenance::ExportEditionFiles(quilbo::Run().CurrentCID, folder), boxes))
        << boxes.join(" | ").toStdString();
  }
  const PlainBooks exported = books_;
  YearEnd();
  Sale("2026/06/10", "300");
  ASSERT_EQ(Stored(), QStringList{"200.00|2025/12/31"});

  QStringList boxes;
  ASSERT_TRUE(NoteResult(
      maintenance::ImportEditionFiles(quilbo::Run().CurrentCID, folder, maintenance::CharacterList::Chinese), boxes))
      << boxes.join(" | ").toStdString();
  books_ = exported;
  EXPECT_EQ(column("SELECT KISYU FROM WK_COMPANY"), QStringList{"2025/01/01"});
  EXPECT_EQ(Stored(), QStringList{"100.00|2024/12/31"});
  ExpectPreviousColumn(Columns().first, "100", "0");
  EXPECT_TRUE(Mismatches().isEmpty()) << Mismatches().join(" | ").toStdString();
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

namespace {

class RandomSequences : public RestoredYears, public ::testing::WithParamInterface<int> {
 protected:
  std::uint64_t draw(std::uint64_t n) { return rng_() % n; }

  // A few lines on random days of the loaded year.
  void RandomLines() {
    const PlainYear& y = loaded();
    const QDate start = *dates::FromText(y.start);
    const int days = static_cast<int>(start.daysTo(*dates::FromText(y.end))) + 1;
    for (int n = 1 + static_cast<int>(draw(3)); n > 0; --n) {
      const QString day = dates::ToText(start.addDays(static_cast<qint64>(draw(days))));
      const Money m = Money::fromRaw(static_cast<std::int64_t>(1 + draw(500000)) * 100);
      static const char* const kPairs[][2] = {{"004", "180"}, {"004", "180"}, {"265", "004"}, {"004", "316"},
                                              {"351", "004"}, {"171", "004"}, {"004", "171"}, {"180", "004"}};
      const auto& pair = kPairs[draw(std::size(kPairs))];
      Enter({day, pair[0], pair[1], m});
    }
  }

  std::mt19937_64 rng_;
};

}  // namespace

TEST_P(RandomSequences, TheStoredVectorAndThePreviousYearsColumnFollowTheArchivedJournal) {
  rng_.seed(static_cast<std::uint64_t>(GetParam()));
  std::vector<Backup> backups;
  QStringList steps;
  int restores[2] = {0, 0}, refusals = 0, switches = 0;  // restores of 11 and of 23 files
  for (int step = 0; step < 36; ++step) {
    QString what;
    if (switchedIn_) {
      // Only the loaded year's work and the return: the screens refuse
      // backups, restores and the year-end meanwhile.
      if (draw(3) == 0) {
        RandomLines();
        what = "lines in the previous year";
      } else {
        SwitchOut();
        what = "back to the current year";
      }
    } else {
      switch (draw(8)) {
        case 0:
        case 1:
          RandomLines();
          what = "lines";
          break;
        case 2:
          if (books_.current.start >= u"2027") continue;
          YearEnd();
          what = "year-end";
          break;
        case 3:
          backups.push_back(BackUp(draw(2) ? 23 : 11));
          what = QStringLiteral("backup of %1 files").arg(backups.back().files);
          break;
        case 4:
        case 5: {
          if (backups.empty()) continue;
          const Backup& b = backups[draw(backups.size())];
          // A current-year folder beside an archive of its own year or later
          // would look like the previous year switched in: refused.
          const bool refused = b.files == 11 && books_.archived && books_.archived->start >= b.books.current.start;
          refusal_.clear();
          EXPECT_EQ(Restore(b), !refused) << refusal_.toStdString();
          ++(refused ? refusals : restores[b.files == 23]);
          what = QStringLiteral("restore of %1 (%2 files, %3)%4")
                     .arg(QDir(b.folder).dirName())
                     .arg(b.files)
                     .arg(b.books.current.start.left(4), refused ? QStringLiteral(" refused") : QString());
          break;
        }
        default:
          if (!books_.archived || maintenance::NextStartDate(books_.archived->end) != books_.current.start) continue;
          SwitchIn();
          ++switches;
          what = "to the previous year";
      }
    }
    if (HasFatalFailure()) break;
    steps << QStringLiteral("%1 %2").arg(step).arg(what);
    const QStringList mismatches = Mismatches();
    ASSERT_TRUE(mismatches.isEmpty()) << "after " << steps.join(", ").toStdString() << ":\n"
                                      << mismatches.join("\n").toStdString();
  }
  // The seeds are chosen to take every kind of step.
  EXPECT_GT(restores[0], 0);
  EXPECT_GT(restores[1], 0);
  EXPECT_GT(refusals, 0);
  EXPECT_GT(switches, 0);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(",").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequences, ::testing::Values(6, 10, 15, 50));
