/*
 * Draws random tokens and codes from the operating system's generator, digests secrets with
 * SHA-256, and compares byte strings without stopping at the first mismatch.
 */
#include "Secrets.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace localbackend {

QString Secrets::randomToken(int bytes) {
    // The buffer starts with undefined content, so the loop must fill each byte before encoding.
    // The default 32 bytes give 43 characters once the padding is dropped.
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

const QString Secrets::codeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");

QString Secrets::randomCode(int length) {
    QString out;
    for (int i = 0; i < length; ++i)
        out.append(codeAlphabet.at(QRandomGenerator::system()->bounded(int(codeAlphabet.size()))));
    return out;
}

QString Secrets::hash(const QString& secret) {
    return QString::fromLatin1(
        QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool Secrets::equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of each pair; only equal inputs leave it at 0.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace localbackend
