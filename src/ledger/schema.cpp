/*
 * Describes every table the program creates: its name, its columns with their kinds, a key,
 * whether the database enforces that key, and extra indexes. Build appends the groups of tables
 * into one vector, which Tables() builds on first use and then keeps. Find and Require look tables
 * up by exact name, and CreateStatements turns one table into its CREATE TABLE and CREATE INDEX
 * statements. Twin copies a base table under another name, so a change to a base's columns carries
 * over to its twins. The column order here is the positional order the row writers bind to.
 */
#include "ledger/schema.h"

#include "platform/db/result.h"

namespace quilbo::schema {

namespace {

using K = Kind;

Column C(const char* name, Kind k) { return Column{QString::fromLatin1(name), k}; }

std::vector<Column> CompanyColumns() {
  // 27 columns, in the order WriteCompanyTable binds them. Its layout expects dates at 14-15, 23
  // and 25, a required number at 19 (NENDOSU) and numbers at 24 and 27. Moving a column here
  // shifts values into the wrong columns unless the layout moves with it.
  return {C("CID", K::Text),      C("COMPANY", K::Text), C("CFKN", K::Text),     C("ZIP", K::Text),
          C("ADRSTDHK", K::Text), C("ADRS1", K::Text),   C("ADRS2", K::Text),    C("TEL", K::Text),
          C("FAX", K::Text),      C("TYAKU", K::Text),   C("TNAME", K::Text),    C("TFKN", K::Text),
          C("NOMAL", K::Flag),    C("KISYU", K::Date),   C("KIMATU", K::Date),   C("GKBN", K::Flag),
          C("STKBN", K::Flag),    C("KANCNG", K::Flag),  C("NENDOSU", K::Integer), C("PKISYU", K::Text),
          C("PKIMATU", K::Text),  C("KISYUM", K::Month), C("SETURITU", K::Date), C("SIHON", K::Amount),
          C("SIINLDAY", K::Date), C("AICODE", K::Text),  C("RATE", K::Rate)};
}

std::vector<Column> KanjoColumns() {
  // 24 columns. KISYUZAN at 18 and JUN at 23 are the two numbers WriteKanjoTable's layout expects.
  // BT_KANJO reuses this list with CID placed before it, and MT_KANJO with CID placed after it.
  return {C("KOCODE", K::Text),   C("KMCODE", K::Text),   C("KNBUN", K::Text),    C("KANNAME", K::Text),
          C("SYORIKBN", K::Flag), C("TAIKBN", K::Flag),   C("TOCODE", K::Text),   C("BUNCODE", K::Text),
          C("NOCNG", K::Text),    C("BUMONSET", K::Text), C("HOJOSET", K::Flag),  C("HOSETNO", K::Flag),
          C("SIYOU", K::Flag),    C("PCODE1", K::Text),   C("PCODE2", K::Text),   C("PCODE3", K::Text),
          C("KAIPAGE", K::Text),  C("KISYUZAN", K::Amount), C("AICODE", K::Text), C("DAIBUN", K::Text),
          C("TYUBUN", K::Text),   C("SYOBUN", K::Text),   C("JUN", K::Integer),   C("KISYUMKBN", K::Text)};
}

std::vector<Column> SiMeisaiColumns() {
  std::vector<Column> c = {C("DENCODE", K::Text), C("DENMENO", K::Text), C("CID", K::Text),
                           C("SIDAY", K::Date),   C("DATEYM", K::Month), C("SISYU", K::Flag)};
  // Each side adds eleven columns, giving 6 + 22 + 3 = 31 in all. The debit amounts land at 12-15
  // and the credit amounts at 23-26, matching WriteSiMeisaiTable's N12-15 and N23-26.
  for (const char* side : {"KR", "KS"}) {
    QString p = QString::fromLatin1(side);
    c.push_back({p + "KOCODE", K::Text});
    c.push_back({p + "HOKOCODE", K::Text});
    c.push_back({p + "BUKBN", K::Text});
    c.push_back({p + "TKBN", K::Flag});
    c.push_back({p + "TKOCODE", K::Text});
    c.push_back({p + "TRITU", K::Rate});
    c.push_back({p + "TKIN", K::Amount});
    c.push_back({p + "TKINNO", K::Amount});
    c.push_back({p + "KIN", K::Amount});
    c.push_back({p + "AICODE", K::Text});
    c.push_back({p + "AIHOCODE", K::Text});
  }
  c.push_back(C("TECODE", K::Text));
  c.push_back(C("TEKIYO", K::Text));
  c.push_back(C("ptcode", K::Text));
  return c;
}

std::vector<Column> DayToranColumns() {
  std::vector<Column> c = {C("CID", K::Text), C("KOCODE", K::Text), C("DATEYM", K::Month), C("KMCODE", K::Text)};
  // Four leading columns plus one amount for each day 1..31 give the 35 columns of
  // WriteDayToranTable's T1-4 Ng5-35.
  for (int d = 1; d <= 31; ++d) c.push_back({QStringLiteral("KIN%1").arg(d), K::Amount});
  return c;
}

std::vector<Column> KesansyoVectorColumns() {
  std::vector<Column> c = {C("CID", K::Text)};
  // CID, 64 amounts and DATEYMD make 66 columns. WriteBKesansyoTable passes columns 1 and 66
  // unchanged (Tg), so DATEYMD is not date-normalised.
  for (int i = 1; i <= 64; ++i) c.push_back({QStringLiteral("KIN%1").arg(i), K::Amount});
  c.push_back(C("DATEYMD", K::Date));
  return c;
}

std::vector<Column> TotalMeisaiColumns() {
  return {C("CID", K::Text),     C("KOCODE", K::Text),   C("KMCODE", K::Text),   C("PCODE1", K::Text),
          C("PCODE2", K::Text),  C("PCODE3", K::Text),   C("KAIPAGE", K::Text),  C("KMNAME", K::Text),
          C("MAEKURI", K::Amount), C("KRTOTAL", K::Amount), C("KSTOTAL", K::Amount), C("ZAN", K::Amount)};
}

Table Twin(const Table& base, const char* name, bool keepKey = true) {
  // The copy keeps the columns, the key and every other field of the base. It drops only the
  // secondary indexes and records the base in twinOf.
  Table t = base;
  t.name = QString::fromLatin1(name);
  t.indexes.clear();
  t.twinOf = base.name;
  // Without a key, CreateStatements emits neither a primary key nor a key index, so duplicate rows
  // are accepted.
  if (!keepKey) {
    t.key.clear();
    t.keyEnforced = false;
  }
  return t;
}

QStringList Keys(std::initializer_list<const char*> names) {
  QStringList out;
  for (const char* n : names) out << QString::fromLatin1(n);
  return out;
}

// The set's books: the books record, the chart, the vouchers and their
// lines, the day totals, the patterns and descriptions, with their twins.
void AddBookTables(std::vector<Table>& v) {
  // Books record and its twins.
  Table compMain{QStringLiteral("T_COMP_MAIN"), CompanyColumns(), Keys({"CID"})};
  v.push_back(compMain);
  v.push_back(Twin(compMain, "WK_COMPANY", false));
  v.push_back(Twin(compMain, "BT_COMP_MAIN"));
  // Our own: one row per set while its previous year is switched in
  // (ledger/books_record.h). Files made before it get it at the start.
  v.push_back(Table{QStringLiteral("QUILBO_YEAR_SWITCH"), {C("CID", K::Text)}, Keys({"CID"}), true});

  // Working chart of the current set.
  Table kanjo{QStringLiteral("T_KANJO"), KanjoColumns(), Keys({"KOCODE"})};
  // Keyed by KOCODE alone; the table has no CID column.
  v.push_back(kanjo);

  Table kisyuzan{QStringLiteral("T_KISYUZAN"),
                 {C("CID", K::Text), C("KOCODE", K::Text), C("KMCODE", K::Text), C("KANNAME", K::Text),
                  C("KISYUZAN", K::Amount), C("JUN", K::Integer), C("SIYOU", K::Flag), C("AICODE", K::Text),
                  C("HOJOSET", K::Flag), C("KISYUMKBN", K::Text), C("RATE", K::Rate)},
                 Keys({"CID", "KOCODE"})};
  // KISYUZAN at 5, JUN at 6 and RATE at 11 match WriteKisyuzanTable's N5-6 and N11.
  v.push_back(kisyuzan);
  v.push_back(Twin(kisyuzan, "BT_KISYUZAN"));

  Table hojo{QStringLiteral("T_HOJOKAMOKU"),
             {C("CID", K::Text), C("KANKOCODE", K::Text), C("HOKOCODE", K::Text), C("HOCODE", K::Text),
              C("HONAME", K::Text), C("KISYUZAN", K::Amount)},
             Keys({"CID", "KANKOCODE", "HOKOCODE"})};
  v.push_back(hojo);
  v.push_back(Twin(hojo, "BT_HOJOKAMOKU"));

  Table siwake{QStringLiteral("T_SIWAKE"),
               {C("CID", K::Text), C("DENCODE", K::Text), C("DENNO", K::Text), C("DENDAY", K::Date),
                C("SAKUSEIDAY", K::Date), C("KESSAN", K::Flag), C("YDAYZAN", K::Amount), C("DAYZAN", K::Amount),
                C("RATE", K::Rate)},
               Keys({"CID", "DENCODE"})};
  // Twin drops this index, so BT_SIWAKE gets only its key.
  siwake.indexes = {Keys({"CID", "DENDAY"})};
  v.push_back(siwake);
  v.push_back(Twin(siwake, "BT_SIWAKE"));

  Table meisai{QStringLiteral("T_SI_MEISAI"), SiMeisaiColumns(), Keys({"CID", "DENCODE", "DENMENO"})};
  // The totals and the ledgers select lines by month.
  meisai.indexes = {Keys({"CID", "DATEYM"})};
  v.push_back(meisai);
  v.push_back(Twin(meisai, "BT_SI_MEISAI"));
  // A keyless copy of the line columns, so the same voucher line can appear more than once.
  v.push_back(Twin(meisai, "T_SIMEISAI_FUKYU", false));

  // WriteDayToranTable is silent and answers false only for a duplicate key, so this table's key
  // must be one whose duplicates the database refuses. BT_DAY_TORAN copies that setting through
  // Twin.
  Table toran{QStringLiteral("T_DAY_TORAN"), DayToranColumns(), Keys({"CID", "KOCODE", "DATEYM"}), true};
  v.push_back(toran);
  v.push_back(Twin(toran, "BT_DAY_TORAN"));

  // INYM has the Month kind, but WriteDayInputTable writes it as trimmed text, not through date
  // normalisation.
  Table dayInput{QStringLiteral("T_DAY_INPUT"), {C("CID", K::Text), C("INYM", K::Month), C("OUTYM", K::Text)},
                 Keys({"CID", "INYM"})};
  v.push_back(dayInput);
  v.push_back(Twin(dayInput, "BT_DAY_INPUT"));

  Table pattern{QStringLiteral("T_SI_PATTERN"),
                {C("CID", K::Text), C("KRCODE", K::Text), C("KSCODE", K::Text), C("SINAME", K::Text),
                 C("TENAME", K::Text), C("SETID", K::Flag), C("SETPT", K::Text)},
                Keys({"CID", "KRCODE", "KSCODE"})};
  v.push_back(pattern);
  v.push_back(Twin(pattern, "WK_SI_PATTERN"));
  v.push_back(Twin(pattern, "BT_SI_PATTERN"));

  Table tekiyo{QStringLiteral("T_TEKIYO"), {C("CID", K::Text), C("TEKINO", K::Text), C("TENAME", K::Text)},
               Keys({"CID", "TEKINO"})};
  v.push_back(tekiyo);
  v.push_back(Twin(tekiyo, "WK_TEKIYO"));
  v.push_back(Twin(tekiyo, "BT_TEKIYO"));
}

// Month closing, the totals and the statement vector, with their twins.
void AddClosingTables(std::vector<Table>& v) {
  // Month closing.
  Table tukisime{QStringLiteral("T_TUKISIME"),
                 {C("CID", K::Text), C("DATEYM", K::Month), C("SYORIFLG", K::Flag), C("SYORIFLGH", K::Flag),
                  C("SYORIDAY", K::Date)},
                 Keys({"CID", "DATEYM"})};
  // WriteTukisimeTable writes all five columns, SYORIDAY included, as trimmed text.
  v.push_back(tukisime);
  v.push_back(Twin(tukisime, "BT_TUKISIME"));
  // DATEYM also holds the password's stored form on the rows "P1" and "P2".
  v.push_back(Table{QStringLiteral("T_TUKISIMECHECK"), {C("CID", K::Text), C("DATEYM", K::Text)}, Keys({"CID"})});

  // Totals.
  v.push_back(Table{QStringLiteral("T_TUKIKAN"),
                    {C("CID", K::Text), C("KANKOCODE", K::Text), C("DATEYM", K::Month), C("KRTOTAL", K::Amount),
                     C("KSTOTAL", K::Amount), C("KRRUI", K::Amount), C("KSRUI", K::Amount)},
                    Keys({"CID", "KANKOCODE", "DATEYM"}),
                    true});
  // The silent writers WriteTukikanTable and WriteTukihojoTable learn that a row already exists
  // only when the database refuses a duplicate of this key. T_TUKIHOJO has one column more than
  // T_TUKIKAN, eight in all.
  v.push_back(Table{QStringLiteral("T_TUKIHOJO"),
                    {C("CID", K::Text), C("KANKOCODE", K::Text), C("HOCODE", K::Text), C("DATEYM", K::Month),
                     C("KRTOTAL", K::Amount), C("KSTOTAL", K::Amount), C("KRRUI", K::Amount), C("KSRUI", K::Amount)},
                    Keys({"CID", "KANKOCODE", "HOCODE", "DATEYM"}),
                    true});

  Table vector{QStringLiteral("P_KESANSYO"), KesansyoVectorColumns(), Keys({"CID"})};
  v.push_back(vector);
  v.push_back(Twin(vector, "BT_KESANSYO"));

  std::vector<Column> bkanjo = {C("CID", K::Text)};
  for (const auto& c : KanjoColumns()) bkanjo.push_back(c);
  // CID followed by the 24 chart columns gives the 25 columns WriteBKanjoTable binds, with
  // KISYUZAN at 19 and JUN at 24.
  v.push_back(Table{QStringLiteral("BT_KANJO"), bkanjo, Keys({"CID", "KOCODE"})});
}

// The tables every set shares: the master chart, the backup catalogue and
// the character table.
void AddSharedTables(std::vector<Table>& v) {
  // The master chart: every access names its columns; CID only carries the
  // id of the set being made.
  std::vector<Column> master = KanjoColumns();
  master.push_back(C("CID", K::Text));
  v.push_back(Table{QStringLiteral("MT_KANJO"), master, Keys({"KOCODE"})});

  v.push_back(Table{QStringLiteral("T_BACKUP"),
                    {C("SEQNO", K::Integer), C("TEXTNAME", K::Text), C("FLPNO", K::Integer), C("KEISIKI", K::Text)},
                    Keys({"SEQNO"})});
  // The character table of the edition exchange: a character's number is
  // its position, so the rows carry their order themselves (SQLite keeps no
  // row order across VACUUM). MOJINO comes last: files made before it
  // existed get it appended at start-up.
  v.push_back(Table{QStringLiteral("T_MOJICHG"),
                    {C("CHINESE", K::Text), C("JAPANESE", K::Text), C("MOJINO", K::Integer)},
                    Keys({"MOJINO"}),
                    true});
}

// The report work tables and the report definitions.
void AddReportTables(std::vector<Table>& v) {
  // Report work tables: no keys, no set.
  std::vector<Column> komoku;
  // Nine text columns, PCODE1..PCODE9, with no key. WritePrintKomokuTable deletes all rows before
  // each insert.
  for (int i = 1; i <= 9; ++i) komoku.push_back({QStringLiteral("PCODE%1").arg(i), K::Text});
  v.push_back(Table{QStringLiteral("T_PRINTKOMOKU"), komoku, {}});

  std::vector<Column> skanmtHead = {C("KANKOCODE", K::Text), C("SIDAY", K::Text), C("DENNO", K::Text),
                                    C("DENMENO", K::Text), C("JUN", K::Integer), C("KMCODE", K::Text)};
  std::vector<Column> skanmtTail = {C("AICODE", K::Text),  C("AIHOCODE", K::Text), C("AINAME", K::Text),
                                    C("AIHONAME", K::Text), C("TEKIYO", K::Text),  C("KRKIN", K::Amount),
                                    C("KSKIN", K::Amount), C("ZANDAKA", K::Amount)};
  // The head and tail are shared with T_SKANSUBMT_OUT. Putting KMNAME between them gives 15
  // columns, with JUN at 5 and the amounts at 13-15, as WriteSkanmtOutTable's Ng5 and Ng13-15
  // expect.
  std::vector<Column> skanmt = skanmtHead;
  skanmt.push_back(C("KMNAME", K::Text));
  skanmt.insert(skanmt.end(), skanmtTail.begin(), skanmtTail.end());
  v.push_back(Table{QStringLiteral("T_SKANMT_OUT"), skanmt, {}});

  std::vector<Column> skansub = skanmtHead;
  skansub.push_back(C("HOCODE", K::Text));
  skansub.push_back(C("KMNAME", K::Text));
  skansub.push_back(C("HONAME", K::Text));
  // Three columns between head and tail make 17, which moves the amounts to 15-17 (Ng15-17).
  skansub.insert(skansub.end(), skanmtTail.begin(), skanmtTail.end());
  v.push_back(Table{QStringLiteral("T_SKANSUBMT_OUT"), skansub, {}});

  std::vector<Column> siall = {C("CID", K::Text), C("SIDAY", K::Text), C("DENNO", K::Text), C("DENMENO", K::Text),
                               C("SISYU", K::Flag)};
  // Five leading columns, nine per side and TEKIYO give 24. The amounts sit at 13-14 and 22-23,
  // matching WriteSiallOutTable's N13-14 and N22-23.
  for (const char* side : {"KR", "KS"}) {
    QString p = QString::fromLatin1(side);
    siall.push_back({p + "KMCODE", K::Text});
    siall.push_back({p + "HOCODE", K::Text});
    siall.push_back({p + "KANNAME", K::Text});
    siall.push_back({p + "HONAME", K::Text});
    siall.push_back({p + "BUKBN", K::Text});
    siall.push_back({p + "TKBN", K::Flag});
    siall.push_back({p + "TKOCODE", K::Text});
    siall.push_back({p + "TKIN", K::Amount});
    siall.push_back({p + "KIN", K::Amount});
  }
  siall.push_back(C("TEKIYO", K::Text));
  v.push_back(Table{QStringLiteral("T_SIALL_OUT"), siall, {}});

  Table totalMeisai{QStringLiteral("T_TOTAL_MEISAI"), TotalMeisaiColumns(), {}};
  v.push_back(totalMeisai);
  // The base has no key, so keeping it makes no difference to T_TOTAL1.
  v.push_back(Twin(totalMeisai, "T_TOTAL1"));

  std::vector<Column> kesansyo;
  // 88 amount columns with no CID and no key.
  for (int i = 1; i <= 88; ++i) kesansyo.push_back({QStringLiteral("KIN%1").arg(i), K::Amount});
  Table kesS{QStringLiteral("P_KESANSYO_S"), kesansyo, {}};
  v.push_back(kesS);
  v.push_back(Twin(kesS, "P_KESANSYO_E"));

  v.push_back(Table{QStringLiteral("WK_KANJO_PRINT"),
                    {C("DAICODE", K::Text), C("DAINAME", K::Text), C("TYUCODE", K::Text), C("TYUNAME", K::Text),
                     C("SYOCODE", K::Text), C("SYONAME", K::Text), C("KMCODE", K::Text), C("KMNAME", K::Text),
                     C("TAIKBN", K::Flag), C("HOJOSET", K::Flag), C("KISYUZAN", K::Amount), C("AICODE", K::Text),
                     C("AINAME", K::Text), C("DAIBUN", K::Text), C("TYUBUN", K::Text), C("JUN", K::Integer),
                     C("KISYUMKBN", K::Text)},
                    {}});

  // Report definitions: one declarative layout per report name.
  v.push_back(Table{QStringLiteral("R_REPORTDEF"), {C("RNAME", K::Text), C("RDEF", K::Text)}, Keys({"RNAME"}), true});
}

std::vector<Table> Build() {
  // The groups are appended in this order, which is the order Tables() lists and Find searches.
  std::vector<Table> v;
  AddBookTables(v);
  AddClosingTables(v);
  AddSharedTables(v);
  AddReportTables(v);
  return v;
}

QString SqlType(Kind k) {
  // Amounts, rates and whole numbers become INTEGER columns, and every other kind, dates and
  // months included, becomes TEXT. Both default to a non-null zero or empty value, so a column
  // left out of an insert still holds a value.
  switch (k) {
    case Kind::Amount:
    case Kind::Rate:
    case Kind::Integer:
      return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    default:
      return QStringLiteral("TEXT NOT NULL DEFAULT ''");
  }
}

}  // namespace

const std::vector<Table>& Tables() {
  // Built once on first use. Pointers from Find and references from Require stay valid for the
  // program's lifetime.
  static const std::vector<Table> tables = Build();
  return tables;
}

const Table* Find(QStringView name) {
  for (const auto& t : Tables())
    if (t.name == name) return &t;
  return nullptr;
}

const Table& Require(QStringView name) {
  const Table* t = Find(name);
  // An unknown name throws a Failure with kOwnError instead of returning null, so a row writer
  // surfaces it as a failure of its own.
  if (!t) throw Failure(kOwnError, QStringLiteral("未知的表名：") + name.toString());
  return *t;
}

// For T_TUKIKAN, the CREATE TABLE lists seven columns and, when the key is enforced, ends with
// PRIMARY KEY ("CID", "KANKOCODE", "DATEYM"). For a table whose key is not enforced, the key gets
// CREATE INDEX "IX_<table>" instead.
QStringList CreateStatements(const Table& t) {
  QStringList cols;
  for (const auto& c : t.columns) cols << QStringLiteral("\"%1\" %2").arg(c.name, SqlType(c.kind));
  QStringList quotedKey;
  for (const auto& k : t.key) quotedKey << QStringLiteral("\"%1\"").arg(k);
  // A table with an empty key gets neither the clause nor the index.
  if (!t.key.isEmpty() && t.keyEnforced) cols << QStringLiteral("PRIMARY KEY (%1)").arg(quotedKey.join(u", "));
  QStringList out;
  out << QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(t.name, cols.join(u", "));
  // Keys the database does not enforce still get an index: every statement
  // on these tables looks rows up by them.
  if (!t.key.isEmpty() && !t.keyEnforced)
    out << QStringLiteral("CREATE INDEX \"IX_%1\" ON \"%1\" (%2)").arg(t.name, quotedKey.join(u", "));
  int n = 0;
  for (const QStringList& index : t.indexes) {
    QStringList q;
    for (const auto& c : index) q << QStringLiteral("\"%1\"").arg(c);
    // The chained arg calls fill both %1 with the table name, %2 with a counter that starts at 1,
    // and %3 with the columns. The names are therefore unique per table and stay stable while the
    // order of the index list does.
    out << QStringLiteral("CREATE INDEX \"IX_%1_%2\" ON \"%1\" (%3)").arg(t.name).arg(++n).arg(q.join(u", "));
  }
  return out;
}

}  // namespace quilbo::schema
