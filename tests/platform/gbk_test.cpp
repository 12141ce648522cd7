/*
 * Checks the GBK encoder and the FromGbk decoder as a pair. Each sample text must encode to its
 * expected bytes and decode back to itself, with nothing reported as unmappable. Texts holding
 * characters GBK cannot hold must report exactly those characters. The same encoder must still
 * work after such a refusal, and bytes that are not GBK must clear the ok flag.
 */
#include <gtest/gtest.h>

#include "platform/text/gbk.h"

using namespace quilbo;

TEST(Gbk, EncodesTheTextsOfTheFilesByteForByte) {
  struct Case {
    const char* text;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"T_001,\"01\"\r\n", QByteArray("T_001,\"01\"\r\n")},
      {"现金", QByteArray::fromHex("cfd6bdf0")},
      {"交通费, 出租车", QByteArray::fromHex("bdbbcda8b7d12c20b3f6d7e2b3b5")},
      {"€", QByteArray::fromHex("80")},
      {"", QByteArray()},
  };
  text::GbkEncoder encoder;
  ASSERT_TRUE(encoder.isValid());
  for (const Case& c : cases) {
    // Filling the report with text first shows that encode empties it when every character maps,
    // instead of leaving old contents in place.
    QString bad = QStringLiteral("stale");
    EXPECT_EQ(encoder.encode(QString::fromUtf8(c.text), &bad), c.bytes) << c.text;
    EXPECT_TRUE(bad.isEmpty()) << c.text;
    bool ok = false;
    EXPECT_EQ(text::FromGbk(c.bytes, &ok), QString::fromUtf8(c.text));
    EXPECT_TRUE(ok);
  }
}

TEST(Gbk, ReportsWhatItCannotHoldInsteadOfWritingQuestionMarks) {
  struct Case {
    const char* text;
    const char* unmappable;
  };
  // Each character that cannot be held is reported once, in order of first appearance; repeats and
  // mappable characters such as the space are left out.
  const Case cases[] = {
      {"a😀b", "😀"},
      {"한국어 한", "한국어"},
      {"现金😀现金😀", "😀"},
  };
  text::GbkEncoder encoder;
  for (const Case& c : cases) {
    QString bad;
    (void)encoder.encode(QString::fromUtf8(c.text), &bad);
    EXPECT_EQ(bad, QString::fromUtf8(c.unmappable)) << c.text;
  }
  // The encoder is reusable after a refusal.
  QString bad;
  EXPECT_EQ(encoder.encode(u"现", &bad), QByteArray::fromHex("cfd6"));
  EXPECT_TRUE(bad.isEmpty());
  // Bytes that are not GBK are reported on reading.
  bool ok = true;
  (void)text::FromGbk(QByteArray::fromHex("8130ffff"), &ok);
  EXPECT_FALSE(ok);
}
