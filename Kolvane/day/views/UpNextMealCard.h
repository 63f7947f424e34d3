#pragma once

#include "day/CoachMarkAnchors.h"
#include "day/DayScreens.h"
#include "day/UpNextMealCardModel.h"
#include "day/views/MealDeviationSheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ChatImagePicker;
class FoodScreens;
class PulseLabel;
class QAbstractButton;
#include <QDialog>
class QVBoxLayout;
class SlotSkipButton;

// The up-next card of the active meal slot: its eyebrow, the planned foods
// with amounts and macros (tap for the amount editor, drag onto another meal),
// the totals, "I ate this" or "Log meal", the sizing of portions without an
// amount, "Something changed" (the meal editor) and "Skip today".
class UpNextMealCard : public QWidget {
    Q_OBJECT

public:
    using Undo = SlotUndo;

    // What the meal editor is made with; the card follows the shown sheet's
    // signals.
    struct DeviationRequest {
        DaySlotInstance slot;
        QList<DayPlanEntry> entries;
        QString date;
    };
    // Builds the meal editor as a dialog the card presents window-modally.
    using DeviationFactory =
        std::function<MealDeviationSheet::Shown(const DeviationRequest&, QWidget* parent)>;

    // The screens the card places or opens.
    struct Hosts {
        // Builds the "Add a food" row; none: the row is left out.
        AddFoodRowFactory addFoodRow;
        // None: a plain stand-in editor with the two composer choices.
        DeviationFactory openDeviation;
        // The one-time tips, which point at the card's eyebrow; none: no tips.
        CoachMarkTipTarget coachMarks;
    };

    // The drag payload of an entry row: the entry id under a type of the
    // app's own, so text dragged in from elsewhere never moves an entry.
    static constexpr const char* entryMimeType = "application/x-kolvane-plan-entry-id";

    // Takes the models over: the card's, and the skip control's while the
    // card offers it (none: no skip control).
    UpNextMealCard(std::unique_ptr<UpNextMealCardModel> model,
                   std::unique_ptr<SlotSkipButtonModel> skip, Hosts hosts = {},
                   QWidget* parent = nullptr);
    ~UpNextMealCard() override;

    UpNextMealCardModel& model() { return *m_model; }
    QAbstractButton* primaryButton() const { return m_primary; }
    QAbstractButton* sizeButton() const { return m_size; }
    QAbstractButton* useAmountsButton() const { return m_useAmounts; }
    QAbstractButton* somethingChangedButton() const { return m_changed; }
    SlotSkipButton* skipButton() const { return m_skip; }
    PulseLabel* messageLabel() const { return m_message; }
    QList<QAbstractButton*> entryRows() const { return m_rows; }
    QDialog* deviationSheet() const { return m_deviation; }

private:
    void apply();
    void presentDeviation();

    DeviationFactory m_openDeviation;
    std::unique_ptr<UpNextMealCardModel> m_model;
    QList<QAbstractButton*> m_rows;
    QWidget* m_portions = nullptr;
    QAbstractButton* m_size = nullptr;
    QWidget* m_proposalBox = nullptr;
    QAbstractButton* m_useAmounts = nullptr;
    QAbstractButton* m_recalculate = nullptr;
    QAbstractButton* m_primary = nullptr;
    QAbstractButton* m_changed = nullptr;
    PulseLabel* m_message = nullptr;
    SlotSkipButton* m_skip = nullptr;
    QWidget* m_totals = nullptr;
    QPointer<QDialog> m_deviation;
};
