#pragma once
// The books record as a backup or exchange file holds it (T_002.txt, and
// T_013.txt for the archived year): one line of 27 fields, in the order of
// T_COMP_MAIN. The restore's checks, the backup-file reader and the restore
// question read the same positions.

namespace quilbo::maintenance::books_record {

inline constexpr int kFieldCount = 27;

// Field positions (0-based).
inline constexpr int kCid = 0;
inline constexpr int kName = 1;
inline constexpr int kKisyu = 13;         // fiscal-year start
inline constexpr int kKimatu = 14;        // fiscal-year end
inline constexpr int kGkbn = 15;          // era of the period label
inline constexpr int kNendosu = 18;       // year number of the period label
inline constexpr int kPrintedStart = 19;  // the fiscal start as printed
inline constexpr int kInputEnd = 24;      // last day the day sheet takes

}  // namespace quilbo::maintenance::books_record
