#pragma once

#include "chat/tools/ProposeFoodEstimateResponse.h"
#include "food/EstimateFoodStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

// The review screen of an estimate, without its widgets: its own state (the
// assumptions list, the corrections section with its edit values and note,
// the duplicate prompt) over the flow's store. The edit values are seeded
// from the proposal when the screen is built and whenever the proposal
// changes.
class EstimateProposalModel : public QObject {
    Q_OBJECT

public:
    // The five correction fields, in the order the section shows them.
    enum class Edit {
        quantity,
        protein,
        fat,
        carbs,
        kcal
    };

    explicit EstimateProposalModel(EstimateFoodStore* store, QObject* parent = nullptr);

    // The flow's state the review shows, and the meal it logs to.
    const std::optional<ProposeFoodEstimateResponse>& proposal() const;
    const std::optional<EstimateError>& errorState() const;
    // The banner was closed.
    void clearError();
    bool isSubmitting() const { return m_store && m_store->isSubmitting(); }
    bool isConfirming() const { return m_store && m_store->isConfirming(); }
    EstimateMealType mealType() const;
    void setMealType(EstimateMealType meal);

    bool showAllAssumptions() const { return m_showAllAssumptions; }
    void toggleAssumptions();
    // The assumptions shown: all of them when expanded or at most two,
    // otherwise the first two.
    QStringList visibleAssumptions() const;
    // "Show all (N)" / "Show less"; nothing for two assumptions or fewer.
    std::optional<QString> assumptionsButtonTitle() const;

    bool showCorrections() const { return m_showCorrections; }
    void toggleCorrections();
    double edit(Edit field) const;
    void setEdit(Edit field, double value);
    const QString& correctionNote() const { return m_correctionNote; }
    void setCorrectionNote(const QString& note);
    // Copies the proposal into the edit values (one decimal, halves away
    // from zero) and empties the note.
    void seedEdits();
    // "Update estimate": writes an override for each edit that differs from
    // the proposal by more than 0.05, and a note that is not blank, then
    // asks for a new proposal. An override set before is never cleared.
    void applyCorrections();
    // "Log this estimate": confirms the payload as the last update left it.
    void logEstimate();

    const std::optional<EstimateDupCandidate>& dupPrompt() const { return m_dupPrompt; }
    const QString& dupAmountText() const { return m_dupAmountText; }
    void setDupAmountText(const QString& text) { m_dupAmountText = text; }
    // A chip was tapped: opens the prompt with the proposal's weight.
    void openDupPrompt(const EstimateDupCandidate& candidate);
    void closeDupPrompt();
    // "Log" in the prompt: logs the candidate with the typed grams when they
    // read as a number from 1 to 5000; anything else is ignored.
    void logDuplicate(const EstimateDupCandidate& candidate);

    // One decimal, halves away from zero.
    static double roundedToTenth(double value);
    // The whole grams of a prompt: "," reads as ".", the whole text must be
    // one number in the C locale (no blanks), from 1 to 5000.
    static std::optional<double> parseGrams(QString text);

signals:
    // The flow's proposal, error, runs or meal changed.
    void proposalChanged();
    void errorStateChanged();
    void busyChanged();
    void mealTypeChanged();
    void assumptionsChanged();
    void correctionsToggled();
    // The edit values or the note were replaced by a seeding.
    void editsSeeded();
    void dupPromptChanged();
    // The flow should close: a duplicate was logged.
    void closeRequested();

private:
    double proposalValue(Edit field) const;

    QPointer<EstimateFoodStore> m_store;
    bool m_showAllAssumptions = false;
    bool m_showCorrections = false;
    double m_edits[5] = {0, 0, 0, 0, 0};
    QString m_correctionNote;
    std::optional<EstimateDupCandidate> m_dupPrompt;
    QString m_dupAmountText;
};
