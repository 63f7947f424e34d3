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
// that hand the decision back to the presenting card through the signals. Its
// logic lives in MealDeviationModel; the meal cards present it through
// `present`.
class MealDeviationSheet : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        DaySlotInstance slot;
        QList<DayPlanEntry> entries;
        QString date;
        bool showsSkipWholeMeal = false; // only the catch-up card offers it
    };

    // A presented sheet: the panel it sits in, and the sheet whose signals
    // the presenting card follows.
    struct Shown {
        QDialog* panel = nullptr;
        MealDeviationSheet* sheet = nullptr;
    };

    // Shows a fresh sheet as a sheet of `presenter`'s window (deleted when
    // closed), its model from `makeModel`; it cannot be closed while a save
    // runs.
    static Shown present(QWidget* presenter, Fields fields,
                         const MealDeviationModelFactory& makeModel);
    // What a meal card takes to open the sheet: a factory from the card's own
    // request (slot, entries, date, and whether it offers "Skipped the whole
    // meal") to the shown sheet.
    template <class Request>
    static std::function<Shown(const Request&, QWidget*)>
    factory(MealDeviationModelFactory makeModel) {
        return [makeModel = std::move(makeModel)](const Request& request, QWidget* parent) {
            Fields fields;
            fields.slot = request.slot;
            fields.entries = request.entries;
            fields.date = request.date;
            if constexpr (requires { request.showsSkipWholeMeal; })
                fields.showsSkipWholeMeal = request.showsSkipWholeMeal;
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

signals:
    // The meal's changes were saved.
    void saved();
    // The user would rather add to the meal, or name what was eaten instead,
    // in the chat; both carry the meal's name.
    void addSomethingRequested(QString slotName);
    void ateSomethingElseRequested(QString slotName);
    void skipWholeMealRequested();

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
