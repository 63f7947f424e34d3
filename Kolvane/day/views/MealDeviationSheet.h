#pragma once

#include "day/DayScreens.h"
#include "day/MealDeviationModel.h"

#include <QDialog>
#include <QHash>
#include <QWidget>

#include <functional>

class CloseCircleButton;
class PulseLabel;
class QAbstractButton;
class QVBoxLayout;

// The sheet in which the user says how a planned meal went: per entry a new
// amount or "not eaten", the meal's energy, and "Save <meal>", plus three rows
// that hand the decision back to the presenting card. Its logic lives in
// MealDeviationModel; the meal cards present it through `present`.
class MealDeviationSheet : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        DaySlotInstance slot;
        QList<DayPlanEntry> entries;
        QString date;
        std::function<void()> onSaved;
        std::function<void(const QString&)> onAddSomething;
        std::function<void(const QString&)> onAteSomethingElse;
        std::function<void()> onSkipWholeMeal; // only the catch-up card passes one
    };

    // Shows a fresh sheet as a sheet of `presenter`'s window (deleted when
    // closed), its model from `makeModel`, and returns the sheet's panel; it
    // cannot be closed while a save runs.
    static QDialog* present(QWidget* presenter, Fields fields,
                            const MealDeviationModelFactory& makeModel);
    // What a meal card takes to open the sheet: a factory from the card's own
    // request (slot, entries, date and the callbacks, with or without
    // onSkipWholeMeal) to the shown sheet's panel.
    template <class Request>
    static std::function<QDialog*(const Request&, QWidget*)>
    factory(MealDeviationModelFactory makeModel) {
        return [makeModel = std::move(makeModel)](const Request& request, QWidget* parent) {
            Fields fields;
            fields.slot = request.slot;
            fields.entries = request.entries;
            fields.date = request.date;
            fields.onSaved = request.onSaved;
            fields.onAddSomething = request.onAddSomething;
            fields.onAteSomethingElse = request.onAteSomethingElse;
            if constexpr (requires { request.onSkipWholeMeal; })
                fields.onSkipWholeMeal = request.onSkipWholeMeal;
            return present(parent, std::move(fields), makeModel);
        };
    }

    // The model comes from `makeModel`, and the sheet owns it.
    MealDeviationSheet(Fields fields, const MealDeviationModelFactory& makeModel,
                       std::function<void()> dismiss, QWidget* parent = nullptr);

    MealDeviationModel* model() const { return m_model; }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* closeButton() const;
    PulseLabel* totalLabel() const { return m_total; }
    PulseLabel* errorLabel() const { return m_error; }
    // The named child buttons of an entry's row ("minus", "plus", "remove").
    QAbstractButton* entryButton(const QString& entryId, const QString& which) const;
    QList<QAbstractButton*> optionRows() const { return m_options; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Fields m_fields;
    MealDeviationModel* m_model;
    CloseCircleButton* m_close;
    QHash<QString, QWidget*> m_rows;
    QList<QAbstractButton*> m_options;
    PulseLabel* m_total;
    PulseLabel* m_error;
    QAbstractButton* m_save;
};
