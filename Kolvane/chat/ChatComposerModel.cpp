/*
 * Holds what the user is about to send and turns it into calls on the chat store. Changes to the
 * draft end up in setDraft, which signals only a real difference. Images stay in three lists by
 * origin and are joined for reading and sending. sendDraft passes the trimmed text and the joined
 * images to the store, then clear empties both. The slot, the placeholder and the plan prompt are
 * computed on demand from the store, the host and the clock, so controlsChanged only tells a
 * listener to ask again.
 */
#include "chat/ChatComposerModel.h"

#include "chat/ChatScreenHost.h"
#include "chat/ChatStreamingStore.h"
#include "day/DayScreenModel.h"
#include "day/RelativeDayFormat.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"

ChatComposerModel::ChatComposerModel(ChatStreamingStore* chat, ChatScreenHost* host,
                                     const Clock* clock, QObject* parent)
    : QObject(parent)
    , m_chat(chat)
    , m_host(host)
    , m_clock(clock) {
    // The slot also depends on the draft and the images. Those changes are announced by
    // draftChanged and imagesChanged, not by controlsChanged, so a listener showing the slot needs
    // all three.
    connect(&m_chat->session(), &ChatSession::inFlightChanged, this,
            &ChatComposerModel::controlsChanged);
    connect(&m_chat->turns(), &ChatTurnRunner::streamingDateChanged, this,
            &ChatComposerModel::controlsChanged);
    connect(&m_chat->session(), &ChatSession::currentDateChanged, this,
            &ChatComposerModel::controlsChanged);
    connect(m_host, &ChatScreenHost::currentDateChanged, this, &ChatComposerModel::controlsChanged);
    // A draft the host already holds at this point waits for the next signal or a direct call to
    // takeHandedOverDraft.
    connect(m_host, &ChatScreenHost::composerDraftChanged, this,
            &ChatComposerModel::takeHandedOverDraft);
}

ChatComposerModel::Slot ChatComposerModel::slot(const QString& draft, bool hasImages, bool inFlight,
                                                const std::optional<QString>& streamingDate,
                                                const QString& currentDate) {
    // Line breaks count as blank too: a draft of nothing but line breaks
    // would offer a Send that sends nothing.
    if (!draft.trimmed().isEmpty() || hasImages)
        return Slot::send;
    // A turn streaming for yesterday while today is shown gives none, not stop. Text typed during
    // a turn has already given send above, and sendDraft then leaves the queueing to the store.
    if (inFlight && streamingDate && *streamingDate == currentDate)
        return Slot::stop;
    return Slot::none;
}

ChatComposerModel::Slot ChatComposerModel::slot() const {
    return slot(m_draft, !allImages().isEmpty(), m_chat->inFlight(), m_chat->streamingDate(),
                m_chat->currentDate());
}

QString ChatComposerModel::placeholder() const {
    const QDateTime localNow = m_clock->now().toLocalTime();
    // The wording follows the host's day, while slot() compares with the store's day, which is why
    // the constructor listens to both.
    const RelativeDay relation = RelativeDayFormat::classify(m_host->currentDate(), localNow);
    switch (relation) {
    case RelativeDay::today:
        return DayScreenModel::promptHint(relation, localNow.time().hour());
    case RelativeDay::yesterday:
    case RelativeDay::past:
        return tr("Log your meals");
    case RelativeDay::tomorrow:
    case RelativeDay::future:
        break;
    }
    return tr("Plan your meals");
}

std::optional<QString> ChatComposerModel::planPrompt() const {
    const QDateTime localNow = m_clock->now().toLocalTime();
    return DayScreenModel::planPrompt(RelativeDayFormat::classify(m_host->currentDate(), localNow),
                                      localNow.time().hour());
}

bool ChatComposerModel::planEnabled() const {
    return !m_chat->inFlight();
}

QList<QImage> ChatComposerModel::allImages() const {
    // This is the order in which images are sent: by list, not by the time they were added.
    return m_picked + m_camera + m_pasted;
}

const QList<QImage>& ChatComposerModel::images(ImageList list) const {
    switch (list) {
    case ImageList::picked:
        return m_picked;
    case ImageList::camera:
        return m_camera;
    case ImageList::pasted:
        break;
    }
    return m_pasted;
}

void ChatComposerModel::setDraft(const QString& text) {
    if (m_draft == text)
        return;
    m_draft = text;
    emit draftChanged();
}

void ChatComposerModel::replaceDraft(const QString& text) {
    setDraft(text);
    focus();
}

void ChatComposerModel::focus() {
    // The field follows on its own; only the user's own focusing brings the
    // end of the list into view.
    if (m_inputFocused)
        return;
    m_inputFocused = true;
    emit inputFocusChanged();
}

void ChatComposerModel::setInputFocused(bool focused) {
    if (m_inputFocused == focused)
        return;
    m_inputFocused = focused;
    // The scroll request goes out before inputFocusChanged. Calls from focus() set the flag
    // themselves and so skip it.
    if (focused)
        emit scrollToBottomRequested();
    emit inputFocusChanged();
}

void ChatComposerModel::addImages(ImageList list, const QList<QImage>& images) {
    if (images.isEmpty())
        return;
    switch (list) {
    case ImageList::picked:
        m_picked += images;
        break;
    case ImageList::camera:
        m_camera += images;
        break;
    case ImageList::pasted:
        m_pasted += images;
        // A paste gets its feedback here; cameraCaptured appends on its own and gives its own.
        Haptics::impact(HapticImpactStyle::light);
        break;
    }
    emit imagesChanged();
}

void ChatComposerModel::removeImage(ImageList list, int index) {
    // The index counts within the one list, not within allImages. With two picked images and one
    // camera image, the camera image is index 0 here although it is index 2 in the joined list.
    QList<QImage>& images = list == ImageList::picked   ? m_picked
                            : list == ImageList::camera ? m_camera
                                                        : m_pasted;
    if (index < 0 || index >= images.size())
        return;
    images.removeAt(index);
    emit imagesChanged();
}

void ChatComposerModel::clear() {
    // Read before the lists are emptied, since afterwards there is no telling whether
    // imagesChanged is due. The images go before the draft so that a draftChanged handler asking
    // for slot() no longer gets send because of them.
    const bool hadImages = !allImages().isEmpty();
    m_picked.clear();
    m_pasted.clear();
    m_camera.clear();
    setDraft(QString());
    if (hadImages)
        emit imagesChanged();
}

void ChatComposerModel::sendDraft() {
    // Only the ends are trimmed; line breaks inside the text are sent as typed.
    const QString text = m_draft.trimmed();
    const QList<QImage> images = allImages();
    if (text.isEmpty() && images.isEmpty())
        return;
    // The paused queue goes out with the new message only when a turn can
    // start now; while a turn runs or the history loads, the store's own
    // send queues the message behind it instead of dropping it.
    if (m_chat->queuePausedAfterStop() && !m_chat->inFlight() && !m_chat->isHydrating())
        m_chat->sendWithPausedQueue(text, images);
    else
        m_chat->send(text, images);
    clear();
    Haptics::impact(HapticImpactStyle::light);
}

void ChatComposerModel::stopAssistant() {
    Haptics::impact(HapticImpactStyle::medium);
    m_chat->stop();
}

void ChatComposerModel::openFileImporter() {
    m_showFileImporter = true;
    emit sheetsChanged();
}

void ChatComposerModel::closeFileImporter() {
    m_showFileImporter = false;
    emit sheetsChanged();
}

void ChatComposerModel::openCamera() {
    setInputFocused(false);
    m_cameraSheetVisible = true;
    emit sheetsChanged();
}

void ChatComposerModel::cameraCaptured(const QImage& image) {
    m_camera.append(image);
    // The image and the sheet flag are both updated before either signal, so a handler of
    // imagesChanged already sees the sheet as closed.
    m_cameraSheetVisible = false;
    Haptics::impact(HapticImpactStyle::light);
    emit imagesChanged();
    emit sheetsChanged();
}

void ChatComposerModel::cameraCancelled() {
    // A cancel that arrives after a capture, or a second time, finds the sheet closed and signals
    // nothing.
    if (!m_cameraSheetVisible)
        return;
    m_cameraSheetVisible = false;
    emit sheetsChanged();
}

void ChatComposerModel::openEstimate() {
    Haptics::impact(HapticImpactStyle::light);
    m_host->openEstimateSheet();
}

void ChatComposerModel::clearStagedReply() {
    m_chat->setStagedReply(std::nullopt);
}

void ChatComposerModel::appendToDraft(const QString& text) {
    // The old draft is trimmed but the new text is not: " Eggs " and "toast" give "Eggs toast",
    // and a blank draft gives the new text unchanged.
    const QString current = m_draft.trimmed();
    Haptics::impact(HapticImpactStyle::light);
    replaceDraft(current.isEmpty() ? text : current + QLatin1Char(' ') + text);
}

void ChatComposerModel::seedPlanPrompt() {
    Haptics::impact(HapticImpactStyle::light);
    // Text the user has typed is kept. Without a prompt for this day and hour the draft stays
    // blank, and the field gets the focus in either case.
    if (m_draft.trimmed().isEmpty())
        if (const auto prompt = planPrompt())
            setDraft(*prompt);
    focus();
}

void ChatComposerModel::takeHandedOverDraft() {
    const auto text = m_host->composerDraft();
    // Should the clearing below make the host signal again, this check ends the second pass, so
    // the text is not appended twice.
    if (!text || text->isEmpty())
        return;
    appendToDraft(*text);
    m_host->clearComposerDraft();
}
