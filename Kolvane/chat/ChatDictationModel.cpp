/*
 * Routes what the voice reports into the composer, the notices or the chat. Recorded dictation
 * arrives through the transcribe phase and is appended to the draft; live dictation overwrites the
 * draft with each live text and once more with the final text. Either result, when it is a
 * barcode, goes to sendAsBarcode() instead, which remembers a queued row for undoBarcodeSend().
 * Other voice changes are only passed on as stateChanged.
 */
#include "chat/ChatDictationModel.h"

#include "chat/ChatComposerModel.h"
#include "chat/ChatNoticesModel.h"
#include "chat/ChatStreamingStore.h"
#include "chat/ChatVoice.h"
#include "platform/Haptics.h"

#include <QRegularExpression>

#include <algorithm>

ChatDictationModel::ChatDictationModel(ChatStreamingStore* chat, ChatVoice* voice,
                                       ChatComposerModel& composer, ChatNoticesModel& notices,
                                       QObject* parent)
    : QObject(parent)
    , m_chat(chat)
    , m_voice(voice)
    , m_composer(composer)
    , m_notices(notices) {
    connect(m_voice, &ChatVoice::transcribePhaseChanged, this,
            &ChatDictationModel::onTranscribePhaseChanged);
    connect(m_voice, &ChatVoice::liveTextChanged, this, &ChatDictationModel::onLiveTextChanged);
    connect(m_voice, &ChatVoice::finalTextReady, this, &ChatDictationModel::onFinalText);
    connect(m_voice, &ChatVoice::realtimePhaseChanged, this, &ChatDictationModel::stateChanged);
    connect(m_voice, &ChatVoice::recorderStateChanged, this, &ChatDictationModel::stateChanged);
    connect(m_voice, &ChatVoice::recordingProgressChanged, this, &ChatDictationModel::stateChanged);
}

// Both callers here trim first, since a leading space fails the match. "12345678" passes; "1234
// 5678" and "1234567" do not.
bool ChatDictationModel::looksLikeBarcode(const QString& text) {
    if (text.isEmpty())
        return false;
    // \d must match every script's decimal digits, as the dictation may
    // write them.
    static const QRegularExpression pattern(QStringLiteral("^\\d{8,14}$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

bool ChatDictationModel::isVoiceBusy() const {
    const auto state = m_voice->recorderState();
    return state == ChatVoice::RecorderState::recording ||
           state == ChatVoice::RecorderState::paused ||
           m_voice->transcribePhase() == ChatVoice::TranscribePhase::transcribing;
}

bool ChatDictationModel::micPermissionBarShown() const {
    // The flag is tested first, so the microphone is not asked about until a start of dictation
    // has been refused.
    return m_showPermissionBanner && m_voice->micPermissionDenied();
}

void ChatDictationModel::startVoiceDictation() {
    if (m_voice->micPermissionDenied()) {
        m_showPermissionBanner = true;
        emit stateChanged();
        return;
    }
    m_showPermissionBanner = false;
    m_composer.setInputFocused(false);
    // The voice is given the current draft because onLiveTextChanged() will overwrite the whole
    // draft with the live text.
    m_voice->startRealtime(m_composer.draft());
    // The outcome is read right after the call: a refused permission shows the bar, and a phase
    // still idle without a refusal counts as a failed start.
    if (m_voice->realtimePermissionDenied())
        m_showPermissionBanner = true;
    else if (m_voice->realtimePhase() == ChatVoice::RealtimePhase::idle)
        m_notices.showVoiceError();
    emit stateChanged();
}

void ChatDictationModel::openMicSettings() {
    // There is no system page to open; read the permission again so that a
    // microphone plugged in since hides the bar.
    emit stateChanged();
}

void ChatDictationModel::becameActive() {
    // Only a shown bar asks the microphone again: the first question loads
    // the media plug-in, which the window coming to the front at the start
    // must not do.
    if (m_showPermissionBanner && !m_voice->micPermissionDenied()) {
        // With the flag cleared, losing the permission later does not bring the bar back by
        // itself; that takes another refused start.
        m_showPermissionBanner = false;
        emit stateChanged();
    }
}

void ChatDictationModel::catchUp() {
    onLiveTextChanged();
    // A recording whose transcription failed before this screen was shown
    // still waits for the user's retry.
    if (m_voice->transcribePhase() == ChatVoice::TranscribePhase::failed &&
        !m_notices.transcribeRetryVisible())
        m_notices.showTranscribeRetry();
}

void ChatDictationModel::onTranscribePhaseChanged() {
    // A retry offer belongs to the failed phase alone, so moving to any other phase withdraws it.
    if (m_voice->transcribePhase() != ChatVoice::TranscribePhase::failed)
        m_notices.hideTranscribeRetry();
    switch (m_voice->transcribePhase()) {
    case ChatVoice::TranscribePhase::ready: {
        const QString text = m_voice->transcript();
        const QString trimmed = text.trimmed();
        if (looksLikeBarcode(trimmed))
            sendAsBarcode(trimmed);
        else
            m_composer.appendToDraft(text);
        m_voice->setTranscribeIdle();
        break;
    }
    case ChatVoice::TranscribePhase::empty:
        m_notices.showTranscribeEmpty();
        m_voice->setTranscribeIdle();
        break;
    // Unlike ready and empty, this phase is not set back to idle: catchUp() relies on finding it
    // to offer the retry again.
    case ChatVoice::TranscribePhase::failed:
        m_notices.showTranscribeRetry();
        break;
    case ChatVoice::TranscribePhase::idle:
    case ChatVoice::TranscribePhase::transcribing:
        break;
    }
    emit stateChanged();
}

void ChatDictationModel::onLiveTextChanged() {
    // Without a live session the draft belongs to the user, and a leftover live text must not
    // overwrite it.
    if (m_voice->realtimePhase() == ChatVoice::RealtimePhase::idle)
        return;
    m_composer.setDraft(m_voice->liveText());
}

void ChatDictationModel::onFinalText(const QString& text) {
    const QString trimmed = text.trimmed();
    // An empty result leaves the draft as the last live text set it.
    if (trimmed.isEmpty())
        return;
    if (looksLikeBarcode(trimmed)) {
        // The draft may already show the digits as live text; they would stay there after being
        // sent.
        m_composer.setDraft(QString());
        sendAsBarcode(trimmed);
        return;
    }
    // Replaces rather than appends, as the draft already holds the live version of the same words.
    m_composer.replaceDraft(text);
}

void ChatDictationModel::sendAsBarcode(const QString& digits) {
    // Read before send(), which may itself start a turn and so change the answer.
    const bool queues = m_chat->inFlight() || m_chat->isHydrating();
    m_chat->send(digits, {});
    m_sentAsBarcodeQueuedId.reset();
    // The newest row is taken as the one just queued. With an empty queue the id stays unset and
    // undo falls back to the last send.
    if (queues && !m_chat->pendingQueue().isEmpty())
        m_sentAsBarcodeQueuedId = m_chat->pendingQueue().last().id;
    Haptics::impact(HapticImpactStyle::light);
    m_notices.showSentAsBarcode(digits);
}

void ChatDictationModel::undoBarcodeSend() {
    m_notices.hideSentAsBarcode();
    Haptics::impact(HapticImpactStyle::medium);
    // A barcode still waiting in the queue is taken out of it; undoing the
    // last send would cancel someone else's running turn instead.
    const auto queued = m_sentAsBarcodeQueuedId;
    m_sentAsBarcodeQueuedId.reset();
    const auto& rows = m_chat->pendingQueue();
    // The row may have left the queue since it was sent; then the id matches nothing and the last
    // send is undone instead.
    if (queued && std::any_of(rows.begin(), rows.end(),
                              [&](const PendingMessage& row) { return row.id == *queued; }))
        m_chat->removeQueuedRow(*queued);
    else
        m_chat->undoLastSend();
    // The digits are read after the notice was hidden, so hiding it must not clear them.
    m_composer.replaceDraft(m_notices.sentAsBarcodeDigits());
}
