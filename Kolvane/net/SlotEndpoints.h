#pragma once

#include "net/CardActionChatRef.h"
#include "net/Endpoint.h"
#include "net/ToolEnvelope.h"
#include "net/UpdateMealEntriesResponse.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// Answers to the day's slots: skipping a slot and taking the skip back,
// confirming planned meal entries as eaten and taking that back.

// The body of both skip-slot and unskip-slot.
struct SkipSlotBody {
    QString slotId; // the slot of the day state
    QString date;   // day key of the day the slot belongs to
    QJsonObject toJson() const;
};
using UnskipSlotBody = SkipSlotBody;

struct SkipSlotResponse {
    std::optional<bool> skipped;
    std::optional<QString> slotId;
    std::optional<QString> date;

    static SkipSlotResponse fromJson(const JsonReader& json);
    friend bool operator==(const SkipSlotResponse&, const SkipSlotResponse&) = default;
};

struct UnskipSlotResponse {
    std::optional<bool> unskipped;
    std::optional<QString> slotId;
    std::optional<QString> date;

    static UnskipSlotResponse fromJson(const JsonReader& json);
    friend bool operator==(const UnskipSlotResponse&, const UnskipSlotResponse&) = default;
};

struct VerifyMealEntriesBody {
    QStringList ids; // written even when empty
    std::optional<CardActionChatRef> chatRef;
    QJsonObject toJson() const;
};

struct VerifyMealEntriesRestResponse {
    struct Macros {
        std::optional<double> kcal;
        std::optional<double> proteinG;
        std::optional<double> carbsG;
        std::optional<double> fatG;

        static Macros fromJson(const JsonReader& json);
        friend bool operator==(const Macros&, const Macros&) = default;
    };

    std::optional<qint64> verifiedCount;
    std::optional<Macros> totalsAfter;

    static VerifyMealEntriesRestResponse fromJson(const JsonReader& json);
    friend bool operator==(const VerifyMealEntriesRestResponse&,
                           const VerifyMealEntriesRestResponse&) = default;
};

// The update-route form that only sets the verified flag of entries.
struct UnverifyChanges {
    bool verified = false;
    QJsonObject toJson() const { return {{QStringLiteral("verified"), verified}}; }
};

struct UnverifyEdit {
    QString id;
    UnverifyChanges changes;
    QJsonObject toJson() const;
};

struct UnverifyBody {
    QList<UnverifyEdit> edits;
    QJsonObject toJson() const;
};

namespace Endpoints {

// POST /api/tools/skip-slot {slotId, date}
Endpoint<ToolEnvelope<SkipSlotResponse>> skipSlot(const QString& slotId, const QString& date);

// POST /api/tools/unskip-slot {slotId, date}
Endpoint<ToolEnvelope<UnskipSlotResponse>> unskipSlot(const QString& slotId, const QString& date);

// POST /api/tools/verify-meal-entries {ids, chatRef?}; refreshes history.
Endpoint<ToolEnvelope<VerifyMealEntriesRestResponse>>
verifyMealEntries(const QStringList& ids,
                  const std::optional<CardActionChatRef>& chatRef = std::nullopt);

// POST /api/tools/update-meal-entries with one edit per id, in order, each
// setting only `verified`; refreshes history.
Endpoint<ToolEnvelope<UpdateMealEntriesResponse>> setMealEntriesVerified(const QStringList& ids,
                                                                         bool verified);

} // namespace Endpoints
