#pragma once

#include "day/TrainingTypeItem.h"
#include "net/LoggingEndpoints.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class APIClient;

// Logging training from a day card: the chosen types, what one chosen type
// sends, the request itself and the undo that takes it back. The up-next and
// catch-up training cards both log this way.
namespace TrainingLog {

// The chosen types in catalogue order.
QList<TrainingTypeItem> chosenTypes(const QList<TrainingTypeItem>& types, const QSet<QString>& ids);
// Only the chosen ids that the catalogue lists.
QSet<QString> knownIds(const QList<TrainingTypeItem>& types, const QSet<QString>& ids);
// A type added from the type list: listed once, and chosen.
void addChosen(QList<TrainingTypeItem>& types, QSet<QString>& ids, const TrainingTypeItem& type);

// Typed minutes: an optional sign and ASCII digits, nothing else (not even
// spaces), within 64 bits. A negative count is not a duration, so it gives
// none like any other unreadable text; 0 counts.
std::optional<qint64> minutesOf(const QString& text);

// One session of `type`: its name, and the typed minutes for a type counted
// in minutes (keyed by type id).
TrainingSessionInput sessionInput(const TrainingTypeItem& type,
                                  const QHash<QString, QString>& durationTexts);

// Logs `sessions` on `date`: the new sessions' ids (possibly none) once the
// backend took them, nothing when it refused or could not be reached.
QCoro::Task<std::optional<QStringList>>
logSessions(APIClient* api, QList<TrainingSessionInput> sessions, QString date);

// The undo handed on after a log: deletes those sessions; nothing for no ids.
// Holds what it needs by value and reports no error.
std::function<QCoro::Task<>()> undo(APIClient* api, QStringList ids);

} // namespace TrainingLog
