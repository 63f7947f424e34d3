#pragma once

#include "day/AddMealEntriesOutput.h"
#include "food/EstimateEndpoints.h"
#include "food/EstimateError.h"
#include "food/EstimateMealType.h"
#include "platform/OwnedTask.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class APIClient;
class Clock;

// How the user describes a food the catalogue lacks.
enum class EstimateInputMode {
    ingredients,
    description,
    photo
};

// The whole state of one food-estimate flow and every backend call it
// makes: the input, the editable request body, the proposal, the
// confirmation and the duplicate log. Setters notify only when the value
// changes. A run that is still going when its screen goes keeps the store:
// release() deletes it once the last run has ended, so a late confirm still
// reports the logged day.
class EstimateFoodStore : public QObject {
    Q_OBJECT

public:
    enum class Phase {
        input,
        proposal,
        confirmed
    };

    using Encoder = std::function<std::optional<QByteArray>(const QImage&)>;
    struct Services {
        APIClient* api = nullptr;
        const Clock* clock = nullptr;
        // Encodes a photo for upload; none: uploadJPEGData.
        Encoder encodeJPEG;
    };

    EstimateFoodStore(Services services, QString date, QObject* parent = nullptr);
    ~EstimateFoodStore() override;

    const QString& date() const { return m_date; }
    void setOnConfirmed(std::function<void(const QString&)> onConfirmed) {
        m_onConfirmed = std::move(onConfirmed);
    }

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);
    EstimateInputMode mode() const { return m_mode; }
    void setMode(EstimateInputMode mode);
    const QString& descriptionText() const { return m_descriptionText; }
    void setDescriptionText(const QString& text);
    // Null: none. Setting the same image object again changes nothing.
    const QImage& pickedImage() const { return m_pickedImage; }
    void setPickedImage(const QImage& image);
    const EstimateRequestBody& payload() const { return m_payload; }
    void setPayload(const EstimateRequestBody& payload);
    // Changes the payload in place; one notification when it changed.
    void editPayload(const std::function<void(EstimateRequestBody&)>& edit);
    const std::optional<ProposeFoodEstimateResponse>& proposal() const { return m_proposal; }
    const std::optional<ConfirmFoodEstimateResponse>& confirmResult() const {
        return m_confirmResult;
    }
    EstimateMealType mealType() const { return m_mealType; }
    void setMealType(EstimateMealType meal);
    bool isSubmitting() const { return m_isSubmitting; }
    bool isConfirming() const { return m_isConfirming; }
    bool isLoggingExisting() const { return m_isLoggingExisting; }
    const std::optional<EstimateError>& errorState() const { return m_errorState; }
    void setErrorState(const std::optional<EstimateError>& error);
    const std::optional<AddMealEntriesOutput>& logExistingResult() const {
        return m_logExistingResult;
    }

    bool usesAnalysis() const { return m_mode != EstimateInputMode::ingredients; }
    bool ingredientsFormValid() const;
    bool canSubmit() const;

    OwnedTask propose();
    OwnedTask analyzeAndPropose();
    OwnedTask repropose();
    OwnedTask confirm();
    OwnedTask logExisting(QString foodId, double amountG);
    // Records a depth capture: the grams become the measured and the full
    // weight; no call is made.
    void applyDepthMeasurement(double grams, double volumeMl);

    // The screen that owned the store went: it is deleted now, or once its
    // last run ends.
    void release();

signals:
    void phaseChanged();
    void modeChanged();
    void descriptionTextChanged();
    void pickedImageChanged();
    void payloadChanged();
    void proposalChanged();
    void confirmResultChanged();
    void mealTypeChanged();
    // isSubmitting, isConfirming or isLoggingExisting.
    void busyChanged();
    void errorStateChanged();
    void logExistingResultChanged();

private:
    OwnedTask proposeStep(std::optional<Phase> target);
    void applyProposal(const ProposeFoodEstimateResponse& response);
    void setSubmitting(bool value);
    void setConfirming(bool value);
    void setLoggingExisting(bool value);
    void endRun();

    Services m_services;
    QString m_date;
    std::function<void(const QString&)> m_onConfirmed;
    Phase m_phase = Phase::input;
    EstimateInputMode m_mode = EstimateInputMode::ingredients;
    QString m_descriptionText;
    QImage m_pickedImage;
    EstimateRequestBody m_payload;
    std::optional<ProposeFoodEstimateResponse> m_proposal;
    std::optional<ConfirmFoodEstimateResponse> m_confirmResult;
    EstimateMealType m_mealType;
    bool m_isSubmitting = false;
    bool m_isConfirming = false;
    bool m_isLoggingExisting = false;
    std::optional<EstimateError> m_errorState;
    std::optional<AddMealEntriesOutput> m_logExistingResult;
    bool m_released = false;
};
