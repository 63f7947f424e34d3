/*
 * Holds the state of one food estimate and runs its requests as coroutines: analyse, propose,
 * confirm, or log an existing food directly. The payload is the shared thread: the form edits it,
 * analysis and proposal write their figures into it, and `confirm` sends a copy. Each run raises
 * its busy flag, clears the old error, awaits the server, records the outcome, lowers the flag and
 * calls `endRun`. That order matters, because `endRun` deletes a released store once no flag is
 * up.
 */
#include "food/EstimateFoodStore.h"

#include "day/MealEntryEndpoints.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "platform/Clock.h"
#include "platform/UploadJPEGData.h"

#include <QLoggingCategory>
#include <QTextBoundaryFinder>

Q_LOGGING_CATEGORY(estimateLog, "com.kolvane.app.Estimate")

namespace {

// User-perceived characters, so that one emoji counts once.
qsizetype characterCount(const QString& text) {
    // The finder starts at position 0, so each further boundary closes one character; empty text
    // has none and counts 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool within(double value, double low, double high) {
    return value >= low && value <= high; // NaN fails both
}

} // namespace

// The meal type is preset from the local hour, or from noon without a clock. Its initialiser reads
// `m_services`, so that member must stay declared before `m_mealType`.
EstimateFoodStore::EstimateFoodStore(Services services, QString date, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_date(std::move(date))
    , m_mealType(defaultMealForHour(
          m_services.clock ? m_services.clock->now().toLocalTime().time().hour() : 12)) {
    if (!m_services.encodeJPEG)
        m_services.encodeJPEG = [](const QImage& image) { return uploadJPEGData(image); };
    m_payload.date = m_date;
}

EstimateFoodStore::~EstimateFoodStore() = default;

// Like the other setters, this ignores an equal value and stores the new one before it signals, so
// a slot that reads the store sees the new state.
void EstimateFoodStore::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void EstimateFoodStore::setMode(EstimateInputMode mode) {
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged();
}

void EstimateFoodStore::setDescriptionText(const QString& text) {
    if (m_descriptionText == text)
        return;
    m_descriptionText = text;
    emit descriptionTextChanged();
}

void EstimateFoodStore::setPickedImage(const QImage& image) {
    if (m_pickedImage.isNull() && image.isNull())
        return;
    // The cache key identifies the image data, not its look: the same picture loaded twice counts
    // as a change, while pixels are never compared.
    if (m_pickedImage.cacheKey() == image.cacheKey())
        return;
    m_pickedImage = image;
    emit pickedImageChanged();
}

void EstimateFoodStore::setPayload(const EstimateRequestBody& payload) {
    if (m_payload == payload)
        return;
    m_payload = payload;
    emit payloadChanged();
}

void EstimateFoodStore::editPayload(const std::function<void(EstimateRequestBody&)>& edit) {
    // Editing a copy lets one edit touch many fields and still send at most one `payloadChanged`.
    EstimateRequestBody changed = m_payload;
    edit(changed);
    setPayload(changed);
}

void EstimateFoodStore::setMealType(EstimateMealType meal) {
    if (m_mealType == meal)
        return;
    m_mealType = meal;
    emit mealTypeChanged();
}

void EstimateFoodStore::setErrorState(const std::optional<EstimateError>& error) {
    if (m_errorState == error)
        return;
    m_errorState = error;
    emit errorStateChanged();
}

// The three busy flags share the `busyChanged` signal, so a listener has to read the flags to
// learn which one moved.
void EstimateFoodStore::setSubmitting(bool value) {
    if (m_isSubmitting == value)
        return;
    m_isSubmitting = value;
    emit busyChanged();
}

void EstimateFoodStore::setConfirming(bool value) {
    if (m_isConfirming == value)
        return;
    m_isConfirming = value;
    emit busyChanged();
}

void EstimateFoodStore::setLoggingExisting(bool value) {
    if (m_isLoggingExisting == value)
        return;
    m_isLoggingExisting = value;
    emit busyChanged();
}

bool EstimateFoodStore::ingredientsFormValid() const {
    // Limits are inclusive: a two-character name and 5000 g pass, while one character or 0 g fail.
    // Macros are grams per 100 g and so cannot exceed 100.
    return characterCount(m_payload.name.trimmed()) >= 2 &&
           within(m_payload.fullQuantityG, 1, 5000) && within(m_payload.proteinPer100g, 0, 100) &&
           within(m_payload.carbsPer100g, 0, 100) && within(m_payload.fatPer100g, 0, 100) &&
           within(m_payload.kcalPer100g, 0, 900);
}

bool EstimateFoodStore::canSubmit() const {
    switch (m_mode) {
    case EstimateInputMode::ingredients:
        return ingredientsFormValid();
    case EstimateInputMode::description:
        // At least three characters after trimming: "egg" passes, "ok" does not.
        return characterCount(m_descriptionText.trimmed()) > 2;
    case EstimateInputMode::photo:
        return !m_pickedImage.isNull();
    }
    return false;
}

// Keeps the response for the review and copies its figures into the payload, which is what
// `confirm` later sends.
void EstimateFoodStore::applyProposal(const ProposeFoodEstimateResponse& response) {
    if (m_proposal != response) {
        m_proposal = response;
        emit proposalChanged();
    }
    editPayload([&](EstimateRequestBody& body) {
        body.fullQuantityG = response.fullQuantityG;
        body.proteinPer100g = response.per100g.proteinG;
        body.carbsPer100g = response.per100g.carbsG;
        body.fatPer100g = response.per100g.fatG;
        body.kcalPer100g = response.per100g.kcal;
        body.assumptions = response.assumptions;
        // Overrides and the note belonged to the request just answered; left in place, they would
        // go out again with the next one.
        body.overrideProteinPer100g.reset();
        body.overrideCarbsPer100g.reset();
        body.overrideFatPer100g.reset();
        body.overrideKcalPer100g.reset();
        body.correctionNote.reset();
    });
}

// The step shared by `propose`, `repropose` and `analyzeAndPropose`. It turns standard exceptions
// into the error state instead of passing them on, so the callers still get to lower the busy
// flag, which this step leaves alone.
OwnedTask EstimateFoodStore::proposeStep(std::optional<Phase> target) {
    editPayload([&](EstimateRequestBody& body) { body.date = m_date; });
    // The request is built from this copy. Figures edited during the wait are overwritten when the
    // proposal arrives.
    const EstimateRequestBody sent = m_payload;
    try {
        // Thrown so that a missing client takes the same path as a failed request.
        if (!m_services.api)
            throw APIError::transport(QStringLiteral("no backend client"));
        const auto envelope =
            co_await m_services.api->request(Endpoints::proposeFoodEstimate(sent));
        if (envelope.error) {
            setErrorState(EstimateError::fromServerCode(*envelope.error));
            co_return;
        }
        if (!envelope.value) {
            setErrorState(EstimateError::generic(tr("Couldn't read the estimate. Try again.")));
            co_return;
        }
        applyProposal(*envelope.value);
        // Without a target the phase stays as it is, as `repropose` needs.
        if (target)
            setPhase(*target);
    } catch (const std::exception& error) {
        // Must come before the log line, which reads the stored error.
        setErrorState(EstimateError::from(error));
        qCCritical(estimateLog).noquote()
            << QStringLiteral("propose failed: %1").arg(m_errorState->description());
    }
}

OwnedTask EstimateFoodStore::propose() {
    // The flag is raised before the first await, so a second call during a run ends here without
    // sending anything.
    if (m_isSubmitting)
        co_return;
    setSubmitting(true);
    setErrorState(std::nullopt);
    co_await proposeStep(Phase::proposal);
    setSubmitting(false);
    endRun();
}

// Asks again with the edited payload while the current phase stays. It shares the submitting flag
// with `propose` and `analyzeAndPropose`, so only one of the three runs at a time.
OwnedTask EstimateFoodStore::repropose() {
    if (m_isSubmitting)
        co_return;
    setSubmitting(true);
    setErrorState(std::nullopt);
    co_await proposeStep(std::nullopt);
    setSubmitting(false);
    endRun();
}

OwnedTask EstimateFoodStore::analyzeAndPropose() {
    if (m_isSubmitting)
        co_return;
    setSubmitting(true);
    setErrorState(std::nullopt);

    // Mode and description are taken before the first await, as the user may change them while the
    // upload or analysis runs; the payload written later has to match what was sent.
    const EstimateInputMode mode = m_mode;
    const QString trimmedDescription = m_descriptionText.trimmed();
    // Text typed earlier is not sent with a photo.
    const std::optional<QString> description =
        mode == EstimateInputMode::description && !trimmedDescription.isEmpty()
            ? std::optional<QString>(trimmedDescription)
            : std::nullopt;
    const QString trimmedName = m_payload.name.trimmed();
    bool analysed = false;
    try {
        if (!m_services.api)
            throw APIError::transport(QStringLiteral("no backend client"));
        std::optional<QString> imageKey;
        if (mode == EstimateInputMode::photo && !m_pickedImage.isNull()) {
            // Only the re-encoded pixels go up, never a file's own bytes.
            const std::optional<QByteArray> data = m_services.encodeJPEG(m_pickedImage);
            // `HandledEstimateError` carries this exact message through the catch below.
            if (!data)
                throw HandledEstimateError(
                    EstimateError::generic(tr("Couldn't read that photo. Try another.")));
            // The image is uploaded first, and the analysis request then carries only its key.
            imageKey = co_await m_services.api->uploadImage(*data, QStringLiteral("photo.jpg"));
        }
        AnalyzeFoodEstimateBody body;
        body.description = description;
        body.imageKey = imageKey;
        if (!trimmedName.isEmpty())
            body.name = trimmedName;
        const auto envelope =
            co_await m_services.api->request(Endpoints::analyzeFoodEstimate(body));
        if (envelope.error)
            throw HandledEstimateError(EstimateError::fromServerCode(*envelope.error));
        if (!envelope.value)
            throw HandledEstimateError(EstimateError::analysisFailed());
        const AnalyzeFoodEstimateResponse& analysis = *envelope.value;
        // The analysis replaces the name and figures in the form, so they remain there for editing
        // even if the proposal then fails.
        editPayload([&](EstimateRequestBody& payload) {
            payload.name = analysis.name;
            payload.fullQuantityG = analysis.fullQuantityG;
            payload.proteinPer100g = analysis.proteinPer100g;
            payload.carbsPer100g = analysis.carbsPer100g;
            payload.fatPer100g = analysis.fatPer100g;
            payload.kcalPer100g = analysis.kcalPer100g;
            payload.assumptions = analysis.assumptions;
            payload.description = description;
            // Either true or unset, never false.
            payload.pictureTaken =
                mode == EstimateInputMode::photo ? std::optional<bool>(true) : std::nullopt;
        });
        analysed = true;
    } catch (const std::exception& error) {
        setErrorState(EstimateError::from(error));
        qCCritical(estimateLog).noquote()
            << QStringLiteral("analyze failed: %1").arg(m_errorState->description());
    }
    // After a failed analysis the proposal is skipped and the error stays. The submitting flag
    // remains up across both steps, so the screen sees one run.
    if (analysed)
        co_await proposeStep(Phase::proposal);
    setSubmitting(false);
    endRun();
}

OwnedTask EstimateFoodStore::confirm() {
    if (m_isConfirming || !m_proposal)
        co_return;
    setConfirming(true);
    setErrorState(std::nullopt);
    // The date, acceptance and meal type go into a copy, so a failed confirmation leaves the
    // payload as it was for another try.
    EstimateRequestBody body = m_payload;
    body.date = m_date;
    body.estimateAccepted = true;
    body.mealType = rawValue(m_mealType);
    try {
        if (!m_services.api)
            throw APIError::transport(QStringLiteral("no backend client"));
        const auto envelope =
            co_await m_services.api->request(Endpoints::confirmFoodEstimate(body));
        if (envelope.error) {
            setErrorState(EstimateError::fromServerCode(*envelope.error));
        } else if (!envelope.value) {
            setErrorState(EstimateError::generic(tr("Couldn't log the estimate. Try again.")));
        } else {
            // The result is stored before the phase changes, so a screen reacting to the confirmed
            // phase can already read it.
            if (m_confirmResult != *envelope.value) {
                m_confirmResult = *envelope.value;
                emit confirmResultChanged();
            }
            setPhase(Phase::confirmed);
            if (m_onConfirmed)
                m_onConfirmed(m_confirmResult->date);
        }
    } catch (const std::exception& error) {
        setErrorState(EstimateError::from(error));
        qCCritical(estimateLog).noquote()
            << QStringLiteral("confirm failed: %1").arg(m_errorState->description());
    }
    setConfirming(false);
    endRun();
}

// Logs a food that already exists and leaves the phase alone. The id is taken by value because a
// reference could dangle once the coroutine suspends.
OwnedTask EstimateFoodStore::logExisting(QString foodId, double amountG) {
    if (m_isLoggingExisting)
        co_return;
    setLoggingExisting(true);
    setErrorState(std::nullopt);
    QList<AddMealEntryInput> entries;
    entries.append(AddMealEntryInput{foodId, rawValue(m_mealType), amountG});
    const std::optional<QString> day = m_date;
    try {
        if (!m_services.api)
            throw APIError::transport(QStringLiteral("no backend client"));
        const auto envelope =
            co_await m_services.api->request(Endpoints::addMealEntries(entries, day));
        if (envelope.error) {
            setErrorState(EstimateError::fromServerCode(*envelope.error));
        } else if (!envelope.value) {
            setErrorState(EstimateError::generic(tr("Couldn't log that food. Try again.")));
        } else {
            // The callback runs on each success, whereas the signal is skipped when the result
            // equals the previous one. The day falls back to the store's date if the server names
            // none.
            if (m_onConfirmed)
                m_onConfirmed(envelope.value->date.value_or(m_date));
            if (m_logExistingResult != *envelope.value) {
                m_logExistingResult = *envelope.value;
                emit logExistingResultChanged();
            }
        }
    } catch (const std::exception& error) {
        setErrorState(EstimateError::from(error));
        qCCritical(estimateLog).noquote()
            << QStringLiteral("dup direct-log failed: %1").arg(m_errorState->description());
    }
    setLoggingExisting(false);
    endRun();
}

void EstimateFoodStore::applyDepthMeasurement(double grams, double volumeMl) {
    editPayload([&](EstimateRequestBody& body) {
        body.measuredGrams = grams;
        body.volumeMl = volumeMl;
        // The weight also becomes the form's quantity. A later proposal may replace that quantity,
        // but `measuredGrams` keeps the captured value.
        body.fullQuantityG = grams;
    });
}

// With no run going this schedules the deletion at once, so the caller must not use the store
// afterwards.
void EstimateFoodStore::release() {
    m_released = true;
    endRun();
}

void EstimateFoodStore::endRun() {
    // With a submission and a direct log both going, the first to finish leaves the store alive
    // and the second lets it go. `deleteLater` waits for the event loop because this is called
    // from inside the store's own coroutines and methods.
    if (m_released && !m_isSubmitting && !m_isConfirming && !m_isLoggingExisting)
        deleteLater();
}
