#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace localbackend {

// Dictation's stand-ins: short-lived secrets for the realtime socket, the
// clean-up of a transcript and the transcription of an uploaded recording
// (which always hears the configured phrase). Any thread.
class VoiceService {
public:
    static constexpr int secretSeconds = 60;
    static constexpr qsizetype maxRecordingBytes = 10 * 1024 * 1024;

    VoiceService(std::function<QDateTime()> now, QString phrase);

    // {clientSecret, expiresAt}: a fresh random secret for `userId`, good for
    // one realtime session opened within a minute.
    QJsonObject mintSession(const QString& userId);
    // Uses up `secret`: the account that minted it when it was minted here,
    // has not expired and was not used before; nothing otherwise.
    std::optional<QString> consumeSecret(const QString& secret);

    // The first letter in upper case and a full stop at the end, unless the
    // text already ends a sentence.
    static QString cleanUp(const QString& text);

    const QString& phrase() const { return m_phrase; }

private:
    std::function<QDateTime()> m_now;
    QString m_phrase;
    mutable std::mutex m_mutex;
    struct Minted {
        QString userId;
        QDateTime expiry;
    };
    QHash<QString, Minted> m_secrets; // secret → its account and expiry
};

} // namespace localbackend
