#pragma once

#include "day/CatchUpCardSupport.h"
#include "day/DayPlan.h"
#include "day/DaySlotInstance.h"
#include "day/MealEatenLog.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class APIClient;

// The catch-up card of an unanswered meal: the meal's planned foods, and four
// answers: as planned (verifies the entries, with an undo), changed (the
// deviation sheet), add something (nothing planned), skip. A request keeps
// running when the card goes: it works on the inputs of the tap, still calls
// the host, and reaches the card's state only while the card lives.
class CatchUpMealCardModel : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        DaySlotInstance slot;
        QList<DayPlanEntry> entries;
        QString date;
        std::function<void(const QString&, CatchUpCards::Undo)> onAnswered;
        std::function<void()> onSettled;
        std::function<void(const QString&)> onAddSomething;
    };

    struct Row {
        QString id;
        QString name;
        std::optional<double> amountG;
        std::optional<qint64> kcal; // only with an amount, and when it fits
    };

    static QList<Row> rows(const QList<DayPlanEntry>& entries);
    // The entries "Yes it was" verifies: the sized ones not yet verified, or
    // every sized one when all of them already are; never an unsized one. Its
    // undo unverifies only those that were not verified before.
    static QStringList idsToConfirm(const QList<DayPlanEntry>& entries);

    CatchUpMealCardModel(APIClient* api, Inputs inputs, QObject* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    // The plan entries of the meal as the day store has them now.
    void setEntries(const QList<DayPlanEntry>& entries);
    bool inFlight() const { return m_inFlight; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool showDeviation() const { return m_showDeviation; }

    void confirmAsPlanned();
    void skipMeal();
    void addSomething();
    void openDeviation();
    // What the deviation sheet reports.
    void deviationSaved();
    void deviationSkipWholeMeal();
    void deviationClosed();

signals:
    void changed();

private:
    static QCoro::Task<> runConfirm(QPointer<CatchUpMealCardModel> card, APIClient* api,
                                    Inputs inputs, MealEatenLog::Ids ids);
    static QCoro::Task<> runSkip(QPointer<CatchUpMealCardModel> card, APIClient* api,
                                 Inputs inputs);
    void begin();
    void finish(std::optional<QString> error);

    APIClient* m_api;
    Inputs m_inputs;
    bool m_inFlight = false;
    std::optional<QString> m_errorText;
    bool m_showDeviation = false;
};
