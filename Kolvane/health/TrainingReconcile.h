#pragma once

#include "day/DayTrainingEntry.h"
#include "day/TrainingTypeItem.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class APIClient;

// What a screen believes is logged for a day: lower-cased training type name
// -> the ids of that day's entries of it (empty when none is known). A key
// that is present counts as logged.
using LoggedTrainingMap = QMap<QString, QStringList>;

// Brings a day's logged training in line with the types a user ticked: the
// entries of catalogue types no longer ticked are deleted, and each newly
// ticked type is logged once. Stateless; callers keep the map and the ticks.
class TrainingReconcile {
public:
    TrainingReconcile() = delete;

    // The map of a day's entries: every entry's type is a key, its id (when
    // it has one) joins the key's list in entry order.
    static LoggedTrainingMap loggedIdsByType(const QList<DayTrainingEntry>& entries);

    // Deletes, then logs, as needed; at most one request of each. Returns the
    // new map, or none when nothing changed (nothing to do, or every request
    // failed). Never throws. Names the catalogue does not hold are never
    // deleted, so entries the user was not shown stay in place.
    static QCoro::Task<std::optional<LoggedTrainingMap>>
    reconcile(APIClient& api, QSet<QString> selectedIds, QList<TrainingTypeItem> types,
              LoggedTrainingMap loggedIds, QString date);
};
