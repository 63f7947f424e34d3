#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace localbackend {

class BackendStore;

// The user's Bluetooth scales: {id, driverId, brand?, model?, label,
// capabilities, createdAt}, each user seeing only their own.
class ScaleService {
public:
    explicit ScaleService(BackendStore& store);

    QJsonArray list(const QString& userId);
    // {driverId, brand?, model?, label, capabilities} -> the new record.
    QJsonObject create(const QString& userId, const QJsonObject& body);
    // {label}; another user's scale or none is a 404.
    void rename(const QString& userId, const QString& scaleId, const QJsonObject& body);
    void remove(const QString& userId, const QString& scaleId);

private:
    BackendStore& m_store;
};

} // namespace localbackend
