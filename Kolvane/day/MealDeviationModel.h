#pragma once

#include "day/DayPlan.h"
#include "day/DaySlotInstance.h"
#include "platform/OwnedTask.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class APIClient;

// How a planned meal really went, without widgets: per entry a changed amount
// or "not eaten", the meal's energy, and the save that sends the changed
// amounts, deletes what was not eaten and confirms the rest, one request after
// the other.
class MealDeviationModel : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        DaySlotInstance slot;
        QList<DayPlanEntry> entries; // shown and sent in this order
        QString date;
        std::function<void()> onSaved;
        std::function<void(const QString&)> onAddSomething;
        std::function<void(const QString&)> onAteSomethingElse;
        std::function<void()> onSkipWholeMeal; // optional: the row shows only with it
        std::function<void()> dismiss;
    };

    static constexpr qint64 maximumGrams = 2000;

    MealDeviationModel(Inputs inputs, APIClient* api, QObject* parent = nullptr);

    // The planned grams, rounded half away from zero; 0 when absent (or when
    // it does not fit a whole number).
    static qint64 plannedGrams(const DayPlanEntry& entry);
    static qint64 stepSize(qint64 grams);
    static qint64 kcalOf(qint64 grams, double kcalPer100g);

    const Inputs& inputs() const { return m_inputs; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool isRemoved(const QString& id) const { return m_deleted.contains(id); }
    qint64 currentGrams(const DayPlanEntry& entry) const;
    qint64 entryKcal(const DayPlanEntry& entry) const;
    qint64 totalKcal() const;
    // The (id, grams) pairs the save would send, in entry order.
    QList<QPair<QString, qint64>> changedAmounts() const;

    // Fills the amounts the first time the sheet shows.
    void seedAmounts();
    void toggleRemoved(const QString& id);
    void stepDown(const QString& id);
    void stepUp(const QString& id);
    void addSomething();
    void ateSomethingElse();
    void skipWholeMeal();
    OwnedTask save();

    static QString saveFailureText();

signals:
    void changed();

private:
    const DayPlanEntry* entry(const QString& id) const;
    void step(const QString& id, int direction);

    Inputs m_inputs;
    APIClient* m_api;
    QHash<QString, qint64> m_amounts;
    QSet<QString> m_deleted;
    // Entries a save already deleted on the backend: a retry after a later
    // step failed must not ask to delete (or confirm) them again.
    QSet<QString> m_deletedOnServer;
    bool m_busy = false;
    std::optional<QString> m_errorText;
};
