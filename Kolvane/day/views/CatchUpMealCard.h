#pragma once

#include "day/CatchUpMealCardModel.h"
#include "day/views/MealDeviationSheet.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class CatchUpCardButton;
class PulseLabel;
class QVBoxLayout;

// What the meal deviation sheet is built from; the card follows the shown
// sheet's signals.
struct MealDeviationRequest {
    DaySlotInstance slot;
    QList<DayPlanEntry> entries;
    QString date;
    bool showsSkipWholeMeal = true;
};
// Builds the deviation sheet as a dialog (the card opens and watches it).
using MealDeviationFactory =
    std::function<MealDeviationSheet::Shown(const MealDeviationRequest&, QWidget* parent)>;

// The catch-up card of a meal slot: header, the planned foods with their
// amounts and energy, the error line, "Yes it was" and "Changed" (or "Add
// something" when nothing is planned), and "Skip".
class CatchUpMealCard : public QWidget {
    Q_OBJECT

public:
    // Without a factory "Changed" opens a plain stand-in with the sheet's
    // three choices.
    // Takes the model over.
    CatchUpMealCard(std::unique_ptr<CatchUpMealCardModel> model,
                    MealDeviationFactory deviationSheet, QWidget* parent = nullptr);

    CatchUpMealCardModel& model() { return *m_model; }
    CatchUpCardButton* confirmButton() const { return m_confirm; }
    CatchUpCardButton* changedButton() const { return m_changed; }
    CatchUpCardButton* addButton() const { return m_add; }
    CatchUpCardButton* skipButton() const { return m_skip; }
    QString errorText() const;
    QDialog* deviationSheet() const { return m_sheet; }

private:
    void apply();
    void rebuildRows();
    void deviationChanged();

    CatchUpMealCardModel* m_model;
    MealDeviationFactory m_factory;
    QVBoxLayout* m_rows;
    PulseLabel* m_empty;
    PulseLabel* m_error;
    CatchUpCardButton* m_confirm;
    CatchUpCardButton* m_changed;
    CatchUpCardButton* m_add;
    CatchUpCardButton* m_skip;
    QPointer<QDialog> m_sheet;
    QList<DayPlanEntry> m_builtEntries;
};
