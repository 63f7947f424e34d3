#pragma once

#include "day/DayPlan.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

class APIClient;

// Marking a meal's planned entries eaten from a day card ("I ate this" on the
// up-next card, "Yes it was" on the catch-up card), with the undo it hands on.
namespace MealEatenLog {

using Undo = std::function<QCoro::Task<>()>;
using OnAnswered = std::function<void(const QString&, Undo)>;

struct Ids {
    // The sized entries not yet verified, or every sized one when all of them
    // already are; never an unsized one.
    QStringList toVerify;
    // Only those that were not verified before: entries already eaten stay
    // eaten when the answer is taken back.
    QStringList toUndo;
};

Ids ids(const QList<DayPlanEntry>& entries);

// Verifies `ids.toVerify`. Once the backend took it: a firm tap, then
// `onAnswered("<slot name> logged", undo)`. True when it was taken.
QCoro::Task<bool> markEaten(APIClient* api, QString slotName, Ids ids, OnAnswered onAnswered);

} // namespace MealEatenLog
