#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <mutex>

namespace localbackend {

// Dictation's stand-ins: short-lived secrets for the realtime socket, the
// clean-up of a transcript and the transcription of an uploaded recording
// (which always hears the configured phrase). Any thread.
class VoiceService {
public:
    static constexpr int secretSeconds = 60;
    static constexpr qsizetype maxRecordingBytes = 10 * 1024 * 1024;

    VoiceService(std::function<QDateTime()> now, QString phrase);

    // {clientSecret, expiresAt}: a fresh random secret valid for a minute.
    QJsonObject mintSession();
    // Whether `secret` was minted here and has not expired.
    bool acceptsSecret(const QString& secret) const;

    // The first letter in upper case and a full stop at the end, unless the
    // text already ends a sentence.
    static QString cleanUp(const QString& text);

    const QString& phrase() const { return m_phrase; }

private:
    std::function<QDateTime()> m_now;
    QString m_phrase;
    mutable std::mutex m_mutex;
    QHash<QString, QDateTime> m_secrets; // secret → expiry
};

} // namespace localbackend
