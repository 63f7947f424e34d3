#pragma once

#include "voice/RealtimeSettings.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <optional>

class QWebSocket;

struct RealtimeTranscriptionEvent {
    enum class Kind {
        transcript, // the whole transcript so far, after a partial update
        completed,  // the whole transcript so far, after an item completed
        failed,     // why the connection ended
        committed   // the service took the committed audio
    };
    Kind kind = Kind::transcript;
    QString text;
    friend bool operator==(const RealtimeTranscriptionEvent&,
                           const RealtimeTranscriptionEvent&) = default;
};

// One connection to the realtime transcription service for one dictation:
// streams Base64 audio into its input buffer, commits it, and turns the
// service's events into RealtimeTranscriptionEvent values
// (transcriptionEvent()), each carrying the transcript of every item so far.
// GUI thread only. The client secret is only ever put in the handshake, never
// logged.
class RealtimeTranscriptionClient : public QObject {
    Q_OBJECT

public:
    RealtimeTranscriptionClient(QString clientSecret, RealtimeSettings settings,
                                QObject* parent = nullptr);
    ~RealtimeTranscriptionClient() override;

    // Opens the socket; failures arrive later as a `failed` event. Frames
    // sent before the handshake completes wait for it.
    void connectToService();
    void appendAudio(const QString& base64);
    // Sends the commit when audio went out and the client is live.
    bool commit();
    // Ends without a `failed` event.
    void close() { finish(std::nullopt); }
    // Queues one JSON text frame on the live socket.
    bool send(const QJsonObject& message);
    // Ends the connection once: `error` becomes a `failed` event, then
    // ended(), and the socket closes with 1001.
    void finish(const std::optional<QString>& error);

    bool hasAudioSent() const { return m_hasAudioSent; }
    bool didFinish() const { return m_didFinish; }
    // Handles one received text frame (also used for binary frames that are
    // UTF-8).
    void handleMessage(const QString& text);

signals:
    void transcriptionEvent(const RealtimeTranscriptionEvent& event);
    void ended();

private:
    QString joined() const;
    void update(const QString& item, const QString& text, bool append);

    QString m_secret;
    RealtimeSettings m_settings;
    QWebSocket* m_socket = nullptr;
    bool m_open = false;
    QStringList m_queued; // frames waiting for the handshake
    bool m_hasAudioSent = false;
    bool m_didFinish = false;
    QStringList m_itemOrder;
    QHash<QString, QString> m_itemText;
};
