#pragma once

#include "food/EstimateFoodStore.h"
#include "food/EstimateProposalModel.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One presentation of the food-estimate flow, as its screens see it: the
// phase, the input the user enters, the submission and the confirmation,
// over the flow's store. It owns the store for the presentation and
// releases it when it goes, so a run still going ends first.
class EstimateFlowModel : public QObject {
    Q_OBJECT

public:
    using Phase = EstimateFoodStore::Phase;

    explicit EstimateFlowModel(EstimateFoodStore* store, QObject* parent = nullptr);
    ~EstimateFlowModel() override;

    Phase phase() const { return m_store->phase(); }
    // "Edit" on the review: back to the input, which keeps its values.
    void backToInput();

    EstimateInputMode mode() const { return m_store->mode(); }
    void setMode(EstimateInputMode mode) { m_store->setMode(mode); }
    const QString& descriptionText() const { return m_store->descriptionText(); }
    void setDescriptionText(const QString& text) { m_store->setDescriptionText(text); }
    const QImage& pickedImage() const { return m_store->pickedImage(); }
    void setPickedImage(const QImage& image) { m_store->setPickedImage(image); }
    const EstimateRequestBody& payload() const { return m_store->payload(); }
    void editPayload(const std::function<void(EstimateRequestBody&)>& edit) {
        m_store->editPayload(edit);
    }
    // The ingredient rows, by position; a position outside the list changes
    // nothing, and removing the last row leaves none.
    void addIngredient();
    void setIngredientName(qsizetype index, const QString& name);
    void setIngredientAmount(qsizetype index, const QString& amount);
    void removeIngredient(qsizetype index);
    // A depth capture's accepted weight (grams, then millilitres).
    void applyDepthMeasurement(double grams, double volumeMl) {
        m_store->applyDepthMeasurement(grams, volumeMl);
    }

    bool usesAnalysis() const { return m_store->usesAnalysis(); }
    bool canSubmit() const { return m_store->canSubmit(); }
    bool isSubmitting() const { return m_store->isSubmitting(); }
    // Asks for a proposal, through the analysis for a description or a
    // photo. The run belongs to the store: it goes on if the screen goes.
    void submit();

    const std::optional<EstimateError>& errorState() const { return m_store->errorState(); }
    // The banner was closed.
    void clearError() { m_store->setErrorState(std::nullopt); }

    const std::optional<ProposeFoodEstimateResponse>& proposal() const {
        return m_store->proposal();
    }
    const std::optional<ConfirmFoodEstimateResponse>& confirmResult() const {
        return m_store->confirmResult();
    }

    // The review screen's own state, fresh for each visit of the review.
    std::unique_ptr<EstimateProposalModel> makeProposal() const;

signals:
    void phaseChanged();
    void modeChanged();
    void descriptionTextChanged();
    void pickedImageChanged();
    void payloadChanged();
    void confirmResultChanged();
    void busyChanged();
    void errorStateChanged();

private:
    EstimateFoodStore* m_store;
};
