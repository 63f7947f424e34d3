/*
 * Holds the visibility of the chat's short-lived notices and announces every change through the
 * one signal noticesChanged. Voice errors, empty transcriptions and barcode notices hide
 * themselves by timer, while the transcription retry stays until it is hidden, dismissed or used.
 * The notice of a reply on another day follows the chat's pending completion and is shown only by
 * a standalone model.
 */
#include "chat/ChatNoticesModel.h"

#include "chat/ChatScreenHost.h"
#include "chat/ChatStreamingStore.h"
#include "chat/ChatVoice.h"
#include "day/DayKey.h"
#include "day/RelativeDayFormat.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/Haptics.h"

ChatNoticesModel::ChatNoticesModel(const Services& services, bool isStandalone, QObject* parent)
    : QObject(parent)
    , m_chat(services.chat)
    , m_host(services.host)
    , m_voice(services.voice)
    , m_clock(services.clock)
    , m_isStandalone(isStandalone)
    , m_voiceErrorTimer(services.scheduler)
    , m_transcribeEmptyTimer(services.scheduler)
    , m_sentAsBarcodeTimer(services.scheduler)
    , m_offDayCompletionTimer(services.scheduler) {
    connect(&m_chat->turns(), &ChatTurnRunner::pendingOffDayCompletionChanged, this,
            &ChatNoticesModel::handlePendingOffDayCompletion);
}

// Past and future days get a weekday and date; a key that does not parse is returned unchanged.
QString ChatNoticesModel::relativeDayLabel(const QString& day, const QDateTime& now) {
    switch (RelativeDayFormat::classify(day, now)) {
    case RelativeDay::today:
        return tr("today");
    case RelativeDay::yesterday:
        return tr("yesterday");
    case RelativeDay::tomorrow:
        return tr("tomorrow");
    case RelativeDay::past:
    case RelativeDay::future:
        break;
    }
    if (const auto date = DayKey::toDate(day))
        return DateText::format(*date, DateText::Style::weekdayDayMonth);
    return day;
}

// Worked out from the clock at each call, so the same day can read "today" and, after midnight,
// "yesterday".
QString ChatNoticesModel::replyReadyText() const {
    if (!m_offDayCompletionVisibleDate)
        return {};
    return tr("Reply ready on %1")
        .arg(relativeDayLabel(*m_offDayCompletionVisibleDate, m_clock->now().toLocalTime()));
}

void ChatNoticesModel::showVoiceError() {
    // Each timed notice has its own timer, so showing one does not cut another short.
    m_voiceErrorVisible = true;
    m_voiceErrorTimer.restart(voiceErrorMs, [this] {
        m_voiceErrorVisible = false;
        emit noticesChanged();
    });
    emit noticesChanged();
}

void ChatNoticesModel::showTranscribeRetry() {
    m_transcribeRetryVisible = true;
    emit noticesChanged();
}

void ChatNoticesModel::hideTranscribeRetry() {
    if (!m_transcribeRetryVisible)
        return;
    m_transcribeRetryVisible = false;
    emit noticesChanged();
}

// Unlike hideTranscribeRetry, this also clears the transcription held by the voice object, so it
// is for giving up on the retry.
void ChatNoticesModel::dismissTranscribeRetry() {
    if (!m_transcribeRetryVisible)
        return;
    m_transcribeRetryVisible = false;
    m_voice->clearTranscription();
    emit noticesChanged();
}

void ChatNoticesModel::showTranscribeEmpty() {
    m_transcribeEmptyVisible = true;
    m_transcribeEmptyTimer.restart(transcribeEmptyMs, [this] {
        m_transcribeEmptyVisible = false;
        emit noticesChanged();
    });
    emit noticesChanged();
}

void ChatNoticesModel::showSentAsBarcode(const QString& digits) {
    m_sentAsBarcodeDigits = digits;
    m_sentAsBarcodeVisible = true;
    m_sentAsBarcodeTimer.restart(barcodeToastMs, [this] {
        m_sentAsBarcodeVisible = false;
        emit noticesChanged();
    });
    emit noticesChanged();
}

void ChatNoticesModel::hideSentAsBarcode() {
    // Stops the pending callback, which would otherwise signal again for a notice already hidden.
    m_sentAsBarcodeTimer.cancel();
    m_sentAsBarcodeVisible = false;
    emit noticesChanged();
}

void ChatNoticesModel::retryTranscription() {
    m_transcribeRetryVisible = false;
    Haptics::impact(HapticImpactStyle::medium);
    m_voice->retryTranscription();
    emit noticesChanged();
}

void ChatNoticesModel::handlePendingOffDayCompletion() {
    if (!m_isStandalone)
        return;
    const auto day = m_chat->pendingOffDayCompletion();
    m_offDayCompletionVisibleDate = day;
    // A new completion or a cleared one ends the previous countdown, so an old timer cannot hide a
    // newer notice.
    m_offDayCompletionTimer.cancel();
    // The day is captured by value and compared when the timer fires: if the chat by then has
    // another pending day, or none, the callback leaves the state alone.
    if (day)
        m_offDayCompletionTimer.restart(replyReadyMs, [this, day = *day] {
            if (m_chat->pendingOffDayCompletion() != day)
                return;
            m_chat->clearPendingOffDayCompletion();
            m_offDayCompletionVisibleDate.reset();
            emit noticesChanged();
        });
    emit noticesChanged();
}

void ChatNoticesModel::switchToOffDayCompletion() {
    if (!m_offDayCompletionVisibleDate)
        return;
    // Copied first, because the calls below may lead back to handlePendingOffDayCompletion, which
    // overwrites the optional.
    const QString day = *m_offDayCompletionVisibleDate;
    m_offDayCompletionTimer.cancel();
    m_host->setCurrentDate(day);
    m_chat->selectDate(day);
    m_chat->clearPendingOffDayCompletion();
    m_offDayCompletionVisibleDate.reset();
    emit noticesChanged();
}
