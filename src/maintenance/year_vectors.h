#pragma once
// The set's stored annual profit vectors across a restore. P_KESANSYO holds
// the vector the last year-end stored for the year it closed (the next
// year's previous-year column); it is not among the backed-up tables, so a
// restore that undoes a year-end would keep the undone year's vector, and a
// repeated year-end would then archive it as its own previous year's.
#include <QDate>
#include <QVariantList>
#include <vector>

namespace quilbo::maintenance {

class StoredYearVectors {
 public:
  // The vector the set's archive holds (BT_KESANSYO), read before a restore
  // replaces it: after an undone year-end it is the restored year's
  // previous-year vector. Throws db::DbError.
  static StoredYearVectors beforeRestore();

  // After the restore of the year kisyu to kimatu: the set keeps no stored
  // vector dated on or after kimatu (a year the restored books have not
  // closed); when none is left dated the day before kisyu, the one read
  // before the restore with that date takes its place. Throws db::DbError.
  void keepForRestoredYear(const QDate& kisyu, const QDate& kimatu) const;

 private:
  std::vector<QVariantList> rows_;  // P_KESANSYO's columns in their order
};

}  // namespace quilbo::maintenance
