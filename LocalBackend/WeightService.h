#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace localbackend {

class BackendStore;

// The user's weigh-ins: logging one (by hand, by the assistant or from a
// scale), the history and deleting. Refusals are thrown as RouteError.
class WeightService {
public:
    explicit WeightService(BackendStore& store);

    // The assistant's logWeight tool: a weight on a day, now.
    QJsonObject logWeight(const QString& userId, const QString& date, double weightKg);
    // POST /api/tools/log-weight: {weightKg, loggedAt?, source?, scaleId?,
    // bodyComposition?}. A weight outside 20-400 kg is refused with a 400.
    // A request sent again under the same `requestKey` (its Idempotency-Key)
    // by the same user stores nothing and gets the first one's answer.
    QJsonObject logWeightFromBody(const QString& userId, const QJsonObject& body,
                                  const QString& requestKey = {});
    // POST /api/tools/get-weight-history: {limit} newest first, or
    // {localDate} for one day. A bare array of weigh-ins.
    QJsonArray weightHistory(const QString& userId, const QJsonObject& body);
    // POST /api/tools/delete-weight: {ids} or {id}.
    QJsonObject deleteWeight(const QString& userId, const QJsonObject& body);

private:
    BackendStore& m_store;
};

} // namespace localbackend
