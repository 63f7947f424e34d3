/*
 * Takes one dictation from the microphone to a final text. start() records and, alongside,
 * mintAndConnect() fetches a secret and opens the realtime client, which is fed the chunks
 * recorded from then on. stop() ends the recording, parks it and commits the audio; then a
 * completed event leads to deliverRealtime(), while a failure or timeout sends the parked
 * recording through deliverBatch(). RealtimeOutcomeMachine decides between the two. m_generation
 * ties suspended coroutines and the timer to their dictation: resetToIdle() raises it, so those
 * that wake later see they are stale.
 */
#include "voice/RealtimeVoiceCoordinator.h"

#include "day/DelayScheduler.h"
#include "net/APIClient.h"
#include "net/LogRedaction.h"
#include "net/TranscriptionResponse.h"
#include "net/VoiceCleanup.h"
#include "net/VoiceEndpoints.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"
#include "voice/AudioInput.h"
#include "voice/RealtimeAudioCapture.h"
#include "voice/RealtimeTranscriptionClient.h"
#include "voice/VoiceError.h"
#include "voice/VoiceFiles.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRealtimeVoice, "com.kolvane.app.RealtimeVoice")

QCoro::Task<TranscriptionResponse> transcribeRecording(APIClient& api, QUrl fileURL) {
    co_return co_await api.uploadAudio(QStringLiteral("/api/voice/transcribe"),
                                       QStringLiteral("audio"), fileURL);
}

RealtimeVoiceCoordinator::RealtimeVoiceCoordinator(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {
    Q_ASSERT(m_services.api && m_services.input && m_services.scheduler);
}

RealtimeVoiceCoordinator::~RealtimeVoiceCoordinator() {
    cancelTimeout();
    if (m_capture)
        m_capture->discard();
    if (m_parkedFileURL)
        VoiceFiles::remove(*m_parkedFileURL);
    endBackgroundTask();
}

// Adds a space only when the base lacks one: "Hi" or "Hi " with " there " both give "Hi there".
// Blank text leaves the base as it is.
QString RealtimeVoiceCoordinator::compose(const QString& base, const QString& text) {
    const QString trimmed = text.trimmed();
    if (base.isEmpty())
        return trimmed;
    if (trimmed.isEmpty())
        return base;
    return base + (base.endsWith(QLatin1Char(' ')) ? QString() : QStringLiteral(" ")) + trimmed;
}

bool RealtimeVoiceCoordinator::recordPermissionGranted() const {
    return m_services.input->hasDevice();
}

QString RealtimeVoiceCoordinator::recordingsFolder() const {
    return m_services.recordingsFolder.isEmpty() ? VoiceFiles::recordingsDirectory()
                                                 : m_services.recordingsFolder;
}

void RealtimeVoiceCoordinator::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void RealtimeVoiceCoordinator::setLiveText(const QString& text) {
    if (m_liveText == text)
        return;
    m_liveText = text;
    emit liveTextChanged();
}

void RealtimeVoiceCoordinator::setPermissionDenied(bool denied) {
    if (m_permissionDenied == denied)
        return;
    m_permissionDenied = denied;
}

void RealtimeVoiceCoordinator::start(const QString& prefix) {
    if (m_phase != Phase::idle)
        return;
    if (!recordPermissionGranted()) {
        setPermissionDenied(true);
        return;
    }
    setPermissionDenied(false);
    ++m_generation;
    // A fresh machine for each dictation, since an outcome once decided stays decided.
    m_machine = {};
    m_basePrefix = prefix;
    m_parkedFileURL.reset();
    m_hasCommitted = false;
    setLiveText(prefix);
    // Listening comes before the capture starts, so a failed start has to go through resetToIdle()
    // to allow another try.
    setPhase(Phase::listening);
    Haptics::impact(HapticImpactStyle::medium);

    std::unique_ptr<RealtimeAudioCapture> capture;
    try {
        capture = std::make_unique<RealtimeAudioCapture>(*m_services.input, recordingsFolder());
        capture->start();
    } catch (const std::exception& error) {
        qCCritical(lcRealtimeVoice).noquote()
            << QStringLiteral("capture start failed: %1").arg(describe(error));
        resetToIdle();
        return;
    }
    m_capture = std::move(capture);
    // Chunks go out one by one, in order, while realtime is undecided and a
    // client exists; earlier ones are only in the recording.
    connect(m_capture.get(), &RealtimeAudioCapture::chunk, this, [this](const QString& chunk) {
        if (m_machine.outcome == RealtimeOutcomeMachine::Outcome::active && m_client)
            m_client->appendAudio(chunk);
    });
    mintAndConnect(m_generation);
}

OwnedTask RealtimeVoiceCoordinator::mintAndConnect(quint64 generation) {
    QString secret;
    try {
        secret =
            (co_await m_services.api->request(Endpoints::realtimeSession(), this)).clientSecret;
    } catch (const std::exception& error) {
        // A failed request of a cancelled dictation must not count against the one running now.
        if (generation == m_generation)
            realtimeFailure(QStringLiteral("mint/connect: ") + describe(error));
        co_return;
    }
    // The generation alone is not enough: a stop() during the request fails realtime and starts
    // the upload under the same generation, and no client may be opened then.
    if (generation != m_generation ||
        m_machine.outcome != RealtimeOutcomeMachine::Outcome::active || m_phase == Phase::idle)
        co_return;
    auto* client = new RealtimeTranscriptionClient(secret, m_services.settings, this);
    m_client = client;
    // Connected before the socket opens, so an early failure is not missed.
    connect(client, &RealtimeTranscriptionClient::transcriptionEvent, this,
            &RealtimeVoiceCoordinator::handleEvent);
    client->connectToService();
}

void RealtimeVoiceCoordinator::handleEvent(const RealtimeTranscriptionEvent& event) {
    switch (event.kind) {
    case RealtimeTranscriptionEvent::Kind::transcript:
        if (m_machine.outcome == RealtimeOutcomeMachine::Outcome::active && m_phase != Phase::idle)
            setLiveText(compose(m_basePrefix, event.text));
        break;
    // Once committed, the first completed event decides, with the text of every item so far; later
    // ones get no decision from the machine.
    case RealtimeTranscriptionEvent::Kind::completed:
        // Before the commit it is only an interim item.
        if (m_hasCommitted)
            act(m_machine.realtimeFinal(event.text));
        break;
    case RealtimeTranscriptionEvent::Kind::failed:
        realtimeFailure(event.text);
        break;
    case RealtimeTranscriptionEvent::Kind::committed:
        break;
    }
}

OwnedTask RealtimeVoiceCoordinator::stop() {
    if (m_phase != Phase::listening)
        co_return;
    // Leaving the listening phase first turns a second stop() into a no-op.
    setPhase(Phase::finalizing);
    // The capture emits its last chunks inside stop(), and they reach the client directly, so they
    // are sent ahead of the commit below.
    const std::optional<QUrl> url = m_capture ? m_capture->stop() : std::nullopt;
    // Realtime still undecided gives park; realtime failed while listening gives deliverBatch at
    // once, or none without a recording.
    const RealtimeOutcomeMachine::Decision decision = m_machine.blobReady(url);
    using Kind = RealtimeOutcomeMachine::Decision::Kind;
    switch (decision.kind) {
    case Kind::deliverBatch:
        co_await deliverBatch(decision.url, m_generation);
        co_return;
    case Kind::none:
        resetToIdle();
        co_return;
    case Kind::discardBlob:
        if (url)
            VoiceFiles::remove(*url);
        resetToIdle();
        co_return;
    case Kind::deliverRealtime:
        co_return;
    case Kind::park:
        break;
    }
    m_parkedFileURL = url;
    if (!m_client || !m_client->commit()) {
        // Not connected yet, nothing sent yet, or the socket is gone: the
        // recording is transcribed in one piece.
        tearDownRealtime();
        // If the socket failed inside commit(), realtimeFailure() has already started the upload,
        // and this second call yields no decision.
        act(m_machine.realtimeFailed());
        co_return;
    }
    m_hasCommitted = true;
    if (m_services.background && m_bgTask == BackgroundTaskGrant::invalid) {
        // The callback may run after the coordinator is gone, hence the guarded pointer.
        QPointer<RealtimeVoiceCoordinator> self(this);
        m_bgTask = m_services.background->begin(QStringLiteral("realtime-voice-finalize"), [self] {
            if (self)
                self->endBackgroundTask();
        });
    }
    cancelTimeout();
    const quint64 generation = m_generation;
    m_timeoutTicket =
        m_services.scheduler->schedule(m_services.completionTimeout.count(), [this, generation] {
            // Zero means no timer pending; cleared first so that realtimeFailure() does not cancel
            // a ticket that has already fired.
            m_timeoutTicket = 0;
            if (generation == m_generation)
                realtimeFailure(QStringLiteral("completed timeout"));
        });
}

void RealtimeVoiceCoordinator::realtimeFailure(const QString& reason) {
    // A failure after the final text, for instance the socket closing during cleanup, changes
    // nothing.
    if (m_machine.outcome != RealtimeOutcomeMachine::Outcome::active)
        return;
    qCInfo(lcRealtimeVoice).noquote()
        << QStringLiteral("realtime failed → fallback: %1").arg(LogRedaction::text(reason));
    cancelTimeout();
    tearDownRealtime();
    // While listening nothing is parked yet: capture goes on and the whole
    // recording is transcribed after stop.
    act(m_machine.realtimeFailed());
}

// Starts the delivery without waiting for it. Park, discard and none need nothing here; stop()
// deals with its own decision.
void RealtimeVoiceCoordinator::act(const RealtimeOutcomeMachine::Decision& decision) {
    using Kind = RealtimeOutcomeMachine::Decision::Kind;
    if (decision.kind == Kind::deliverRealtime)
        deliverRealtime(decision.text, m_generation);
    else if (decision.kind == Kind::deliverBatch)
        deliverBatch(decision.url, m_generation);
}

OwnedTask RealtimeVoiceCoordinator::deliverRealtime(QString text, quint64 generation) {
    cancelTimeout();
    if (m_parkedFileURL)
        VoiceFiles::remove(*m_parkedFileURL);
    m_parkedFileURL.reset();
    // The raw text is shown while the cleanup runs; the phase stays finalizing until the cleaned
    // text replaces it.
    setLiveText(compose(m_basePrefix, text));
    const QString cleaned = co_await voiceCleanup(text, m_services.cleanupLimit, *m_services.api);
    // Cancelled meanwhile: the text belongs to a dictation that is gone.
    if (generation != m_generation)
        co_return;
    const QString composed = compose(m_basePrefix, cleaned);
    setLiveText(composed);
    deliver(composed);
    tearDownRealtime();
    resetToIdle();
}

OwnedTask RealtimeVoiceCoordinator::deliverBatch(QUrl url, quint64 generation) {
    // From here this coroutine answers for the file through `url`; each way out below removes it
    // or hands it to keepFailedRecording.
    m_parkedFileURL.reset();
    std::optional<QString> text;
    bool failed = false;
    try {
        const TranscriptionResponse response = co_await transcribeRecording(*m_services.api, url);
        text = response.text.trimmed();
    } catch (const std::exception& error) {
        failed = true;
        if (generation == m_generation)
            qCCritical(lcRealtimeVoice).noquote()
                << QStringLiteral("batch fallback failed: %1").arg(describe(error));
    }
    if (generation != m_generation) {
        VoiceFiles::remove(url); // the dictation was cancelled meanwhile
        co_return;
    }
    // A blank transcript delivers nothing but is no failure, so the recording is removed.
    if (text && !text->isEmpty()) {
        const QString composed = compose(m_basePrefix, *text);
        setLiveText(composed);
        deliver(composed);
    }
    // Releases the capture but not its file, which is settled next.
    resetToIdle();
    // The user's words are in the recording alone: it is kept for another
    // try, not deleted with the failure.
    if (failed && m_services.keepFailedRecording)
        m_services.keepFailedRecording(url);
    else
        VoiceFiles::remove(url);
}

void RealtimeVoiceCoordinator::deliver(const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    Haptics::notification(HapticNotificationType::success);
    emit finalTextReady(text);
}

void RealtimeVoiceCoordinator::tearDownRealtime() {
    if (!m_client)
        return;
    RealtimeTranscriptionClient* client = m_client;
    // Cleared and disconnected before close(), so nothing the client emits while closing comes
    // back here. Deletion waits because this can run inside one of the client's own signals.
    m_client = nullptr;
    client->disconnect(this);
    client->close();
    client->deleteLater();
}

void RealtimeVoiceCoordinator::cancelTimeout() {
    if (m_timeoutTicket)
        m_services.scheduler->cancel(m_timeoutTicket);
    m_timeoutTicket = 0;
}

void RealtimeVoiceCoordinator::endBackgroundTask() {
    if (m_bgTask == BackgroundTaskGrant::invalid || !m_services.background)
        return;
    // Exchanging the handle ends the grant once, even though the callback, a reset and the
    // destructor may all get here.
    m_services.background->end(std::exchange(m_bgTask, BackgroundTaskGrant::invalid));
}

void RealtimeVoiceCoordinator::resetToIdle() {
    // Makes stale whatever still waits, be it the secret request, cleanup, upload or timer; the
    // deliveries therefore compare their generation before calling this.
    ++m_generation;
    // Every caller stopped or discarded the capture before; the audio
    // session is the desktop's own and needs no deactivation.
    m_capture.reset();
    endBackgroundTask();
    m_basePrefix.clear();
    m_hasCommitted = false;
    // Idle first: the composer follows the live text only while dictating,
    // and must keep the text just delivered.
    setPhase(Phase::idle);
    setLiveText(QString());
}

void RealtimeVoiceCoordinator::cancel() {
    if (m_phase == Phase::idle)
        return;
    // Works while listening and while finalizing; a cleanup or upload under way is not aborted,
    // but its result is dropped by the generation check.
    cancelTimeout();
    tearDownRealtime();
    if (m_capture)
        m_capture->discard();
    if (m_parkedFileURL)
        VoiceFiles::remove(*m_parkedFileURL);
    m_parkedFileURL.reset();
    resetToIdle();
}

RealtimeTranscriptionClient* RealtimeVoiceCoordinator::client() const {
    return m_client;
}
