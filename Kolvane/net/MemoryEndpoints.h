#pragma once

#include "net/Endpoint.h"
#include "net/Memory.h"
#include "net/ToolEnvelope.h"

#include <QJsonObject>

#include <optional>

// The user's memories and macro targets.

struct ListMemoriesResponse {
    QList<Memory> memories; // in the backend's order
    qint64 total = 0;       // 0 means none, whatever the list holds

    static ListMemoriesResponse fromJson(const JsonReader& json) {
        return {json.read<QList<Memory>>(QStringLiteral("memories")),
                json.read<qint64>(QStringLiteral("total"))};
    }
    friend bool operator==(const ListMemoriesResponse&, const ListMemoriesResponse&) = default;
};

struct ForgetMemoryBody {
    QString id;
    QJsonObject toJson() const { return {{QStringLiteral("id"), id}}; }
};

struct ForgetMemoryResponse {
    std::optional<bool> ok;
    std::optional<bool> revoked;
    std::optional<QString> id;
    std::optional<QString> reason;

    static ForgetMemoryResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<bool>(QStringLiteral("ok")),
                json.readIfPresent<bool>(QStringLiteral("revoked")),
                json.readIfPresent<QString>(QStringLiteral("id")),
                json.readIfPresent<QString>(QStringLiteral("reason"))};
    }
    friend bool operator==(const ForgetMemoryResponse&, const ForgetMemoryResponse&) = default;
};

// Whether a decoded forget-memory answer means the memory is gone. The error
// "memory_not_found" says it is gone already, which is what was asked. Any
// other error, or an answer that says ok false, is a failure: the memory is
// still stored, so no screen may show it as forgotten. (A request that throws
// is a failure too; the caller catches that.)
bool forgetMemorySucceeded(const ToolEnvelope<ForgetMemoryResponse>& answer);

struct SetMacroTargetsBody {
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    QString effectiveDate;               // day key
    std::optional<QString> targetTypeId; // absent when no day type is known

    QJsonObject toJson() const;
};

struct SetMacroTargetsQuickResponse {
    std::optional<QString> targetId;
    std::optional<QString> effectiveDate;
    std::optional<qint64> kcal;
    std::optional<QString> targetTypeName;

    static SetMacroTargetsQuickResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("targetId")),
                json.readIfPresent<QString>(QStringLiteral("effectiveDate")),
                json.readIfPresent<qint64>(QStringLiteral("kcal")),
                json.readIfPresent<QString>(QStringLiteral("targetTypeName"))};
    }
    friend bool operator==(const SetMacroTargetsQuickResponse&,
                           const SetMacroTargetsQuickResponse&) = default;
};

namespace Endpoints {

// POST /api/tools/list-memories "{}"
Endpoint<ToolEnvelope<ListMemoriesResponse>> listMemories();

// POST /api/tools/forget-memory {id}
Endpoint<ToolEnvelope<ForgetMemoryResponse>> forgetMemory(const QString& memoryId);

// POST /api/tools/set-macro-targets
Endpoint<ToolEnvelope<SetMacroTargetsQuickResponse>>
setMacroTargets(const SetMacroTargetsBody& body);

} // namespace Endpoints
