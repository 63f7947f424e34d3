#pragma once

#include <QByteArray>
#include <QString>

namespace localbackend {

// Random secrets and their stored form. Tokens, codes and link tokens are
// kept only as SHA-256 digests, so a copy of the database signs nobody in.
class Secrets {
public:
    // `bytes` random bytes from the system's generator, as URL-safe base64
    // without padding.
    static QString randomToken(int bytes = 32);
    // The characters a sign-in code is made of: A to Z without I and O, and
    // 2 to 9, so that no character reads as another. The app's code field
    // keeps only these.
    static const QString codeAlphabet;
    // `length` random characters of `codeAlphabet`.
    static QString randomCode(int length);
    // Lower-case hex of the SHA-256 digest of the UTF-8 text.
    static QString hash(const QString& secret);
    // Compares two texts in time that depends only on their lengths.
    static bool equalInConstantTime(const QByteArray& a, const QByteArray& b);
};

} // namespace localbackend
