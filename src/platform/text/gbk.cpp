#include "platform/text/gbk.h"

namespace quilbo::text {

namespace {
// The characters of text that GBK cannot hold, each once. Only called after
// a failed conversion, so the per-character work is the rare path.
QString FindUnmappable(QStringView text) {
  QString found;
  for (qsizetype i = 0; i < text.size();) {
    qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    QStringView ch = text.mid(i, len);
    // A converter's error flag survives resetState(): probe with a fresh one.
    QStringEncoder probe("GBK");
    const QByteArray ignored = probe.encode(ch);  // the conversion runs on this assignment
    Q_UNUSED(ignored);
    if (probe.hasError() && !found.contains(ch)) found += ch;
    i += len;
  }
  return found;
}
}  // namespace

GbkEncoder::GbkEncoder() { encoder_.emplace("GBK"); }

QByteArray GbkEncoder::encode(QStringView text, QString* unmappable) {
  if (!encoder_->isValid()) {
    // Without a GBK converter nothing can be written faithfully.
    if (unmappable) *unmappable = text.toString();
    return {};
  }
  // The error flag of a converter survives resetState(), so a converter
  // that has refused something is rebuilt before the next text.
  if (encoder_->hasError()) encoder_.emplace("GBK");
  else encoder_->resetState();
  QByteArray bytes = encoder_->encode(text);
  if (unmappable) {
    unmappable->clear();
    if (encoder_->hasError()) {
      *unmappable = FindUnmappable(text);
      // A failure the probe could not pin on one character (a converter
      // that is not available) still has to count as a failure.
      if (unmappable->isEmpty()) *unmappable = text.toString();
    }
  }
  return bytes;
}

QByteArray ToGbk(QStringView text, QString* unmappable) {
  GbkEncoder e;
  return e.encode(text, unmappable);
}

QString FromGbk(QByteArrayView bytes, bool* ok) {
  QStringDecoder d("GBK");
  QString s = d.decode(bytes);
  if (ok) *ok = d.isValid() && !d.hasError();
  return s;
}

}  // namespace quilbo::text
