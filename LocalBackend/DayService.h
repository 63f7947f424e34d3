#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>

namespace localbackend {

class BackendStore;
class DayStructureService;

// The user's day as the day screen reads it: its state (totals against the
// targets, the plan, the slots and their states, what waits for catch-up,
// whether the day is settled, the streak, weigh-ins), a thread row's summary,
// skipping a slot and settling the day. Refusals are thrown as RouteError:
// tool routes answer them in the envelope (status 200), the others with
// status 400.
class DayService {
public:
    struct Options {
        // Adds "toolDisplay" marking the card tools as "card".
        bool toolDisplayCards = false;
    };

    DayService(BackendStore& store, DayStructureService& structure, Options options);

    // Which checkup slots of a day have an answer logged: given the user, the
    // day and the checkup fields of the day state (empty when it has none),
    // the slots ("morning", "evening", "both") of the fields answered.
    using CheckupAnswers =
        std::function<QSet<QString>(const QString&, const QString&, const QJsonObject&)>;
    void setCheckupAnswers(CheckupAnswers answers) { m_checkupAnswers = std::move(answers); }

    // Today's day key on the backend's clock.
    QString todayKey() const;

    // The whole day as GET "/api/chat/day-state" answers it.
    QJsonObject dayState(const QString& userId, const QString& date);
    // {date, totals, targets, remaining}: what the day adds up to so far.
    QJsonObject todayTotals(const QString& userId, const QString& date);
    // The day's totals and targets for a thread row.
    QJsonObject threadSummary(const QString& userId, const QString& date);

    // Skips a slot of the day (or a catch-up slot), or takes the skip back.
    QJsonObject skipSlot(const QString& userId, const QString& slotId, const QString& date,
                         bool skip);
    // Marks the day as settled.
    void settleDay(const QString& userId, const QString& date);

private:
    BackendStore& m_store;
    DayStructureService& m_structure;
    Options m_options;
    CheckupAnswers m_checkupAnswers;
};

} // namespace localbackend
