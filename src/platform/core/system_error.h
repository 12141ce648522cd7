#pragma once
// The system's reason for a failed file operation, in the words of the
// program's messages: errno, not the C library's English text.
#include <QString>

namespace quilbo {

// A short sentence without the final "。" ("磁盘空间不足" …); a reason the
// system did not give (0) or one not named here keeps its number.
QString SystemErrorText(int err);

}  // namespace quilbo
