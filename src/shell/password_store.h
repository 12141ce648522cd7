#pragma once
// The program password, without its screen. It belongs to the installation
// and lives in the DATEYM column of the pseudo rows "P1" and "P2" of
// T_TUKISIMECHECK.
//
// Stored forms:
//   - none: both rows empty;
//   - protected: "P1" holds libsodium's password-hash text (Argon2id, its own
//     random salt and cost parameters inside), "P2" is empty;
//   - plain, as earlier installations stored it: the upper-cased password's
//     first four characters in "P1" and the rest in "P2". A "P1" text of four
//     characters or fewer is read as this form (a hash text is always
//     longer); it is compared in constant time and replaced by the protected
//     form the next time a password is stored.
// Passwords are compared normalised: blanks around them removed, upper-cased.
// Nothing here shows, logs or stores a password in the clear.
#include <QString>

#include "platform/db/result.h"

namespace quilbo::shell {

// The stored texts of "P1" and "P2" (a missing row reads as empty).
struct StoredPassword {
  QString p1;
  QString p2;
  // No password is stored.
  bool isEmpty() const;
  // The plain form of an earlier installation.
  bool isPlain() const;
};

enum class PasswordMode { Set, Change };

// Blanks around the text removed, upper-cased.
QString NormalizePassword(const QString& typed);

// Reads the two rows: a failure comes back as its Result, the box naming
// procedure.
Result ReadStoredPassword(StoredPassword& stored, const QString& procedure);

// True when the typed text (normalised here) is the stored password; the
// empty text matches the empty store.
bool PasswordMatches(const StoredPassword& stored, const QString& typed);

// The protected form of a normalised password, with a fresh salt.
// Throws Failure when the hash cannot be made (out of memory).
QString ProtectPassword(const QString& normalised);

// Stores a normalised password in its protected form, or the empty store for
// the empty text, both rows in one transaction (a missing row is created).
// Throws Failure; nothing is changed then.
void StorePassword(const QString& normalised);

// What closing the password screen came to.
enum class PasswordOutcome {
  Stored,        // the new password (or the empty store) is stored
  WrongCurrent,  // the current password did not match: refused, nothing stored
  Mismatch,      // new password and confirmation differ: refused, nothing stored
  Failed,        // reading or storing failed (the result carries the box); nothing stored
};

// The steps of every close of the password screen: the current password is
// checked against the store read again (a read failure carries the box
// naming "(check_password)"), then the new password and its confirmation are
// compared and, when equal, stored (a failure carries the box naming
// "(Form_Unload)"). The refusal texts are left to the screen.
Result ClosePasswordScreen(const QString& current, const QString& newPassword, const QString& confirmation,
                           PasswordOutcome& outcome);

// The refusals' texts.
QString WrongPasswordMessage();
QString MismatchMessage(PasswordMode mode);
// The captions of the new-password and confirmation boxes, and the title.
QString NewPasswordCaption(PasswordMode mode);
QString ConfirmationCaption(PasswordMode mode);
QString PasswordTitle(PasswordMode mode);

}  // namespace quilbo::shell
