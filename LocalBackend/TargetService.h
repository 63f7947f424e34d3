#pragma once

#include <QJsonObject>
#include <QString>

namespace localbackend {

class BackendStore;

// The user's macro targets per type of day, and the type each day has.
// Refusals are thrown as RouteError with status 400.
class TargetService {
public:
    explicit TargetService(BackendStore& store);

    QJsonObject setMacroTargets(const QString& userId, const QJsonObject& body);
    QJsonObject setDayType(const QString& userId, const QString& typeId, const QString& date);
    // The user's target records of the day's type: {current, history}, the
    // newest in force first, earlier ones after it.
    QJsonObject macroTargets(const QString& userId, const QString& date);

private:
    BackendStore& m_store;
};

} // namespace localbackend
