#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class ChatComposerModel;
class ChatNoticesModel;
class ChatStreamingStore;
class ChatVoice;

// Dictation on the chat screen: live and recorded dictation into the
// composer, the microphone permission bar, and a dictated barcode (8 to 14
// digits) sent on its own with a notice that can undo it.
class ChatDictationModel : public QObject {
    Q_OBJECT

public:
    ChatDictationModel(ChatStreamingStore* chat, ChatVoice* voice, ChatComposerModel& composer,
                       ChatNoticesModel& notices, QObject* parent = nullptr);

    // 8 to 14 decimal digits of any script, nothing else.
    static bool looksLikeBarcode(const QString& text);

    ChatVoice& voice() const { return *m_voice; }
    // Recording or transcribing: the recording bar replaces the field.
    bool isVoiceBusy() const;
    bool showPermissionBanner() const { return m_showPermissionBanner; }
    bool micPermissionBarShown() const;

    void startVoiceDictation();
    void openMicSettings();
    void sendAsBarcode(const QString& digits);
    void undoBarcodeSend();
    // The screen came on display: a dictation under way shows its live
    // text in the composer.
    void catchUp();
    void becameActive();

signals:
    // The recording, live dictation or permission state changed.
    void stateChanged();

private:
    void onTranscribePhaseChanged();
    void onLiveTextChanged();
    void onFinalText(const QString& text);

    ChatStreamingStore* m_chat;
    ChatVoice* m_voice;
    ChatComposerModel& m_composer;
    ChatNoticesModel& m_notices;
    bool m_showPermissionBanner = false;
    // The queued row of a barcode sent while a turn ran: its Undo removes
    // that row rather than the running turn.
    std::optional<QUuid> m_sentAsBarcodeQueuedId;
};
