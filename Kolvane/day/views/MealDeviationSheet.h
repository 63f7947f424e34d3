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

// The dialog the sheet lives in, and what the meal cards open: it tells
// the card what the user answered. Escape and the window's close do nothing
// while the sheet saves.
class MealDeviationDialog : public QDialog {
    Q_OBJECT

public:
    explicit MealDeviationDialog(QWidget* parent = nullptr)
        : QDialog(parent) {}
    void setBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }
    void reject() override;

signals:
    // The meal was saved as changed.
    void saved();
    // The user would rather tell the chat; `slotName` is the meal's name.
    void addSomethingRequested(const QString& slotName);
    void ateSomethingElseRequested(const QString& slotName);
    // "Skipped the whole meal" (offered only when the card asked for it).
    void skipWholeMealRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool()> m_busy;
};

// The sheet in which the user says how a planned meal went: per entry a new
// amount or "not eaten", the meal's energy, and "Save <meal>", plus three rows
// that hand the decision back to the presenting card (signals). Its logic lives in
// MealDeviationModel; the meal cards present it through `present`.
class MealDeviationSheet : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        DaySlotInstance slot;
        QList<DayPlanEntry> entries;
        QString date;
        bool offersSkipWholeMeal = false; // only the catch-up card offers it
    };

    // A fresh sheet in a window-modal dialog over `parent` (deleted when
    // closed), not yet shown, its model from `makeModel`; it cannot be closed
    // while a save runs.
    static MealDeviationDialog*
    makeDialog(Fields fields, const MealDeviationModelFactory& makeModel, QWidget* parent);
    // The same, opened.
    static MealDeviationDialog* present(QWidget* presenter, Fields fields,
                                        const MealDeviationModelFactory& makeModel);
    // What a meal card takes to open the sheet: a factory from the card's own
    // request (slot, entries, date, and whether it offers skipping the whole
    // meal) to the dialog, which the card opens and listens to.
    template <class Request>
    static std::function<MealDeviationDialog*(const Request&, QWidget*)>
    factory(MealDeviationModelFactory makeModel) {
        return [makeModel = std::move(makeModel)](const Request& request, QWidget* parent) {
            Fields fields;
            fields.slot = request.slot;
            fields.entries = request.entries;
            fields.date = request.date;
            if constexpr (requires { request.offersSkipWholeMeal; })
                fields.offersSkipWholeMeal = request.offersSkipWholeMeal;
            return makeDialog(std::move(fields), makeModel, parent);
        };
    }

    // The model comes from `makeModel`, and the sheet owns it.
    MealDeviationSheet(Fields fields, const MealDeviationModelFactory& makeModel,
                       QWidget* parent = nullptr);

    MealDeviationModel* model() const { return m_model; }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* closeButton() const;
    PulseLabel* totalLabel() const { return m_total; }
    PulseLabel* errorLabel() const { return m_error; }
    // The named child buttons of an entry's row ("minus", "plus", "remove").
    QAbstractButton* entryButton(const QString& entryId, const QString& which) const;
    QList<QAbstractButton*> optionRows() const { return m_options; }

signals:
    // What the user answered (see MealDeviationDialog).
    void saved();
    void addSomethingRequested(const QString& slotName);
    void ateSomethingElseRequested(const QString& slotName);
    void skipWholeMealRequested();
    // The close button, or the model done with the sheet.
    void dismissRequested();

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
