#pragma once

#include "chat/ChatTimer.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

class ChatScreenHost;
class ChatStreamingStore;
class ChatVoice;
class Clock;

// The notices over the chat screen, each shown for a while: dictation that
// could not start, a transcription that heard nothing, a barcode just sent
// (with its undo), and on the standalone screen a reply that is ready on
// another day. The notice of a transcription to retry stands for the user's
// only copy of what they said: it stays until they retry or dismiss it.
class ChatNoticesModel : public QObject {
    Q_OBJECT

public:
    // How long each notice shows.
    static constexpr qint64 replyReadyMs = 4000;
    static constexpr qint64 voiceErrorMs = 2000;
    static constexpr qint64 transcribeEmptyMs = 2000;
    static constexpr qint64 barcodeToastMs = 4000;

    struct Services {
        ChatStreamingStore* chat = nullptr;
        ChatScreenHost* host = nullptr;
        ChatVoice* voice = nullptr;
        const Clock* clock = nullptr;
        DelayScheduler* scheduler = nullptr;
    };

    ChatNoticesModel(const Services& services, bool isStandalone, QObject* parent = nullptr);

    // "today", "yesterday", "tomorrow", or the date as "ddd d MMM" (a fixed
    // order: Qt has no skeleton-based formats).
    static QString relativeDayLabel(const QString& day, const QDateTime& now);

    bool voiceErrorVisible() const { return m_voiceErrorVisible; }
    bool transcribeRetryVisible() const { return m_transcribeRetryVisible; }
    bool transcribeEmptyVisible() const { return m_transcribeEmptyVisible; }
    bool sentAsBarcodeVisible() const { return m_sentAsBarcodeVisible; }
    const QString& sentAsBarcodeDigits() const { return m_sentAsBarcodeDigits; }
    const std::optional<QString>& offDayCompletionVisibleDate() const {
        return m_offDayCompletionVisibleDate;
    }
    QString replyReadyText() const;

    void showVoiceError();
    void showTranscribeRetry();
    // The recording went another way (a retry, a new dictation): the notice
    // goes, the recording is left to the recorder.
    void hideTranscribeRetry();
    // The user dismissed the notice: the kept recording goes with it.
    void dismissTranscribeRetry();
    void showTranscribeEmpty();
    void showSentAsBarcode(const QString& digits);
    void hideSentAsBarcode();
    // The notice's tap: transcribes the recording again.
    void retryTranscription();
    // The store finished a turn on a day not shown (or that notice went).
    void handlePendingOffDayCompletion();
    // The "reply ready" notice's tap: shows that day.
    void switchToOffDayCompletion();

signals:
    void noticesChanged();

private:
    ChatStreamingStore* m_chat;
    ChatScreenHost* m_host;
    ChatVoice* m_voice;
    const Clock* m_clock;
    bool m_isStandalone;

    bool m_voiceErrorVisible = false;
    ChatTimer m_voiceErrorTimer;
    bool m_transcribeRetryVisible = false;
    bool m_transcribeEmptyVisible = false;
    ChatTimer m_transcribeEmptyTimer;
    bool m_sentAsBarcodeVisible = false;
    QString m_sentAsBarcodeDigits;
    ChatTimer m_sentAsBarcodeTimer;
    std::optional<QString> m_offDayCompletionVisibleDate;
    ChatTimer m_offDayCompletionTimer;
};
