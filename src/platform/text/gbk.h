#pragma once
// The one way text becomes GBK (code page 936) bytes and back: the backup,
// month and exchange files are GBK. Unlike a plain codec call, a character
// GBK cannot hold is reported instead of silently becoming '?'.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringView>
#include <optional>

namespace quilbo::text {

// Encodes text to GBK. Keeps one converter, so a writer that encodes line by
// line reuses it.
class GbkEncoder {
 public:
  GbkEncoder();
  // True when the platform's Qt can convert GBK at all.
  bool isValid() const { return encoder_->isValid(); }
  // The GBK bytes of text. When a character has no GBK form, the result is
  // incomplete and unmappable (when given) receives every such character,
  // each once, in the order met; it is cleared otherwise.
  QByteArray encode(QStringView text, QString* unmappable = nullptr);

 private:
  // Rebuilt in place (never move-assigned: a moved-in ICU converter stops
  // reporting errors) after a refusal, whose error flag resetState() keeps.
  std::optional<QStringEncoder> encoder_;
};

// One-shot forms. ok (when given) is false when a character could not be
// converted: for encoding, one GBK cannot hold; for decoding, bytes that are
// not GBK (they read as U+FFFD).
QByteArray ToGbk(QStringView text, QString* unmappable = nullptr);
QString FromGbk(QByteArrayView bytes, bool* ok = nullptr);

}  // namespace quilbo::text
