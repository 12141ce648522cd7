/*
 * Keeps the books' password in the DATEYM column of two T_TUKISIMECHECK rows, "P1" and "P2". A P1
 * of at most four characters after trimming is the plain form, where P1 and P2 joined are the
 * password. A longer P1 is a libsodium password-hash string, and P2 is then left empty. Typed text
 * is trimmed and uppercased before it is compared or hashed. ClosePasswordScreen reads the rows,
 * checks the current password, compares the new one with its confirmation, and only then stores
 * it.
 */
#include "shell/password_store.h"

#include <sodium.h>

#include <QByteArray>
#include <array>

#include "platform/db/connection.h"
#include "platform/text/text_routines.h"

namespace quilbo::shell {

namespace {

const QString kP1 = QStringLiteral("P1");
const QString kP2 = QStringLiteral("P2");
// Longest text the plain form keeps in "P1".
constexpr int kPlainP1Length = 4;

// The function-local static runs sodium_init once, on the first call. A negative result is kept,
// so every later call throws too.
void RequireSodium() {
  static const int ready = sodium_init();
  if (ready < 0) throw Failure(kOwnError, QStringLiteral("密码库无法初始化。"));
}

// A UTF-8 copy of a secret that is wiped when it goes.
class SecretBytes {
 public:
  // The destructor wipes the UTF-8 bytes. Copying is deleted so each secret stays in the one
  // object that wipes it.
  explicit SecretBytes(const QString& text) : bytes_(text.toUtf8()) {}
  ~SecretBytes() {
    if (!bytes_.isEmpty()) sodium_memzero(bytes_.data(), size_t(bytes_.size()));
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  const char* data() const { return bytes_.constData(); }
  unsigned long long size() const { return static_cast<unsigned long long>(bytes_.size()); }

 private:
  QByteArray bytes_;
};

// Compares two texts in time that does not depend on where they differ or
// on their lengths: both are reduced to an unkeyed BLAKE2b digest first.
bool EqualInConstantTime(const QString& a, const QString& b) {
  RequireSodium();
  // Both digests have the fixed BLAKE2b length, so sodium_memcmp compares equal sizes whatever the
  // input lengths.
  std::array<unsigned char, crypto_generichash_BYTES> da{}, db{};
  const SecretBytes ba(a), bb(b);
  crypto_generichash(da.data(), da.size(), reinterpret_cast<const unsigned char*>(ba.data()), ba.size(), nullptr, 0);
  crypto_generichash(db.data(), db.size(), reinterpret_cast<const unsigned char*>(bb.data()), bb.size(), nullptr, 0);
  const bool equal = sodium_memcmp(da.data(), db.data(), da.size()) == 0;
  sodium_memzero(da.data(), da.size());
  sodium_memzero(db.data(), db.size());
  return equal;
}

void WriteRow(db::Connection& c, const QString& cid, const QString& value) {
  // An update that touches no row means the row does not exist yet, so it is inserted instead.
  if (c.exec(QStringLiteral("UPDATE T_TUKISIMECHECK SET DATEYM = ? WHERE CID = ?"), {value, cid}) == 0)
    c.exec(QStringLiteral("INSERT INTO T_TUKISIMECHECK (CID, DATEYM) VALUES (?, ?)"), {cid, value});
}

}  // namespace

bool StoredPassword::isEmpty() const { return text::TrimBlanks(p1).isEmpty() && text::TrimBlanks(p2).isEmpty(); }

// An empty P1 also counts as plain. With both rows empty the password is the empty text, which
// only a blank typed password matches.
bool StoredPassword::isPlain() const { return text::TrimBlanks(p1).size() <= kPlainP1Length; }

QString NormalizePassword(const QString& typed) { return text::TrimBlanks(typed).toUpper(); }

namespace {

// Throws Failure.
StoredPassword ReadPasswordRows() {
  StoredPassword s;
  db::Reader r = db::DbConnection().read(
      QStringLiteral("SELECT CID, DATEYM FROM T_TUKISIMECHECK WHERE CID IN (?, ?) ORDER BY CID"), {kP1, kP2});
  // A row missing from the table leaves its field empty.
  while (r.next()) {
    if (r.text(0) == kP1) s.p1 = r.text(1);
    else s.p2 = r.text(1);
  }
  return s;
}

}  // namespace

Result ReadStoredPassword(StoredPassword& stored, const QString& procedure) {
  // The record is cleared first, so a failed read leaves the caller an empty record rather than
  // stale values.
  stored = StoredPassword();
  return ResultOf(procedure, [&] { stored = ReadPasswordRows(); });
}

bool PasswordMatches(const StoredPassword& stored, const QString& typed) {
  const QString normalised = NormalizePassword(typed);
  // P1 "AB" and P2 "CD" accept a typed " abcd ", since it normalises to "ABCD".
  if (stored.isPlain())
    return EqualInConstantTime(normalised, text::TrimBlanks(stored.p1) + text::TrimBlanks(stored.p2));
  RequireSodium();
  const QByteArray hash = text::TrimBlanks(stored.p1).toUtf8();
  const SecretBytes password(normalised);
  // The hash string carries its own salt and limits; a result of 0 means the password matches.
  return crypto_pwhash_str_verify(hash.constData(), password.data(), password.size()) == 0;
}

QString ProtectPassword(const QString& normalised) {
  RequireSodium();
  char out[crypto_pwhash_STRBYTES];
  const SecretBytes password(normalised);
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw Failure(kOwnError, QStringLiteral("内存不足，密码不能保存。"));
  // crypto_pwhash_str writes a NUL-terminated ASCII string, so the Latin-1 conversion keeps it
  // unchanged.
  return QString::fromLatin1(out);
}

void StorePassword(const QString& normalised) {
  // The hash is made before the transaction begins: it takes a moment.
  const QString p1 = normalised.isEmpty() ? QString() : ProtectPassword(normalised);
  db::Connection& c = db::DbConnection();
  db::Transaction tx(c);
  // Both rows are written in one transaction. P2 is cleared so a hash in P1 is not joined to an
  // old plain tail.
  WriteRow(c, kP1, p1.isNull() ? QStringLiteral("") : p1);
  WriteRow(c, kP2, QStringLiteral(""));
  tx.commit();
}

Result ClosePasswordScreen(const QString& current, const QString& newPassword, const QString& confirmation,
                           PasswordOutcome& outcome) {
  outcome = PasswordOutcome::Failed;
  StoredPassword stored;
  // A failed read is returned under "check_password", and outcome stays Failed.
  if (Result read = ReadStoredPassword(stored, QStringLiteral("check_password")); !read) return read;
  if (!PasswordMatches(stored, current)) {
    outcome = PasswordOutcome::WrongCurrent;
    return Result();
  }
  const QString wanted = NormalizePassword(newPassword);
  // Wrong and mismatched input return a successful Result. The outcome tells the caller which
  // message to show.
  if (wanted != NormalizePassword(confirmation)) {
    outcome = PasswordOutcome::Mismatch;
    return Result();
  }
  try {
    StorePassword(wanted);
  } catch (const Failure& e) {
    // A failure to store is reported under "Form_Unload".
    return Result::error(e, QStringLiteral("Form_Unload"));
  }
  outcome = PasswordOutcome::Stored;
  return Result();
}

QString WrongPasswordMessage() {
  return QStringLiteral("现在使用中的密码不正确，密码不能修改。\n\n返回初期画面。");
}

QString MismatchMessage(PasswordMode mode) {
  // In Set mode this reads "密码与确认密码不匹配，密码不能设置。" followed by the line about returning to the first
  // screen.
  return NewPasswordCaption(mode) + QStringLiteral("与") + ConfirmationCaption(mode) +
         (mode == PasswordMode::Set ? QStringLiteral("不匹配，密码不能设置。") : QStringLiteral("不匹配，密码不能修改。")) +
         QStringLiteral("\n\n返回初期画面。");
}

QString NewPasswordCaption(PasswordMode mode) {
  return mode == PasswordMode::Set ? QStringLiteral("密码") : QStringLiteral("新密码");
}

QString ConfirmationCaption(PasswordMode mode) {
  return mode == PasswordMode::Set ? QStringLiteral("确认密码") : QStringLiteral("确认新密码");
}

QString PasswordTitle(PasswordMode mode) {
  return mode == PasswordMode::Set ? QStringLiteral("设置密码") : QStringLiteral("修改密码");
}

}  // namespace quilbo::shell
