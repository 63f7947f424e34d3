#pragma once

#include <QJsonObject>
#include <QString>

namespace localbackend {

class BackendStore;

// What the assistant remembers about each account. A new account starts with
// four memories (a fact, an interpretation, a food preference, and one never
// confirmed since it was made), so the memories screen has rows at once.
class MemoryService {
public:
    explicit MemoryService(BackendStore& store);

    // {memories: [{id, kind, value, source, confidence, createdAt,
    // lastConfirmedAt?}], total}
    QJsonObject list(const QString& userId);
    // {ok, revoked, id}; an id the account does not have answers {"error"}.
    QJsonObject forget(const QString& userId, const QString& id);
    // Keeps {kind, value, source?, confidence?}; {ok, memoryId, persisted}.
    QJsonObject confirm(const QString& userId, const QJsonObject& body);

private:
    void seed(const QString& userId);

    BackendStore& m_store;
};

} // namespace localbackend
