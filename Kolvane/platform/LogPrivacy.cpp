/*
 * Replaces private values in log text, either wholly or by a short salted hash.
 */
#include "platform/LogPrivacy.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

QString LogPrivacy::redacted(const QString&) {
    return QStringLiteral("<private>");
}

QString LogPrivacy::maskHash(const QString& value) {
    // Filled once per process, as four 32-bit words; a fresh salt per call would stop equal values
    // from matching.
    static const QByteArray salt = [] {
        QByteArray bytes(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                              bytes.size() / int(sizeof(quint32)));
        return bytes;
    }();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(value.toUtf8());
    // Twelve bytes encode to exactly 16 Base64 characters, without padding.
    return QStringLiteral("<mask.hash: '%1'>")
        .arg(QString::fromLatin1(hash.result().left(12).toBase64()));
}
