// A failed file operation's reason stands in a Chinese message in Chinese:
// never the C library's English text; an unnamed reason keeps its number.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/core/system_error.h"

using namespace quilbo;

TEST(SystemErrorText, EachReasonIsGivenInChineseNotInTheSystemsEnglish) {
  const struct {
    int err;
    const char* words;
  } cases[] = {
      {EIO, "输入/输出错误"}, {ENOSPC, "磁盘空间不足"}, {EROFS, "只读"},         {ENOENT, "不存在"},
      {EACCES, "没有权限"},   {EPERM, "没有权限"},       {EDQUOT, "限额"},        {ENOTDIR, "不是文件夹"},
      {EISDIR, "文件夹"},     {EBUSY, "其他程序"},       {ENAMETOOLONG, "太长"},  {0, "没有说明原因"},
  };
  for (const auto& c : cases) {
    const QString text = SystemErrorText(c.err);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.words))) << c.err << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromLocal8Bit(std::strerror(c.err)))) << c.err;
    for (QChar ch : text) EXPECT_FALSE(ch.isLetter() && ch.unicode() < 0x80) << c.err << ": " << text.toStdString();
  }
  EXPECT_EQ(SystemErrorText(EHWPOISON), QStringLiteral("系统错误（错误号 %1）").arg(EHWPOISON));
}
