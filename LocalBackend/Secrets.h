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
    // A random number of `digits` decimal digits (leading zeros kept).
    static QString randomDigits(int digits);
    // Lower-case hex of the SHA-256 digest of the UTF-8 text.
    static QString hash(const QString& secret);
    // Compares two texts in time that depends only on their lengths.
    static bool equalInConstantTime(const QByteArray& a, const QByteArray& b);
};

} // namespace localbackend
