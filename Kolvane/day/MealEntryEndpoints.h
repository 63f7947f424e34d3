#pragma once

#include "day/AddMealEntriesOutput.h"
#include "net/Endpoint.h"
#include "net/ProposeMealPlanPreview.h"
#include "net/ToolEnvelope.h"
#include "net/UpdateMealEntriesResponse.h"

#include <QJsonObject>
#include <QPair>
#include <QStringList>

#include <optional>

// Adding, changing, deleting and sizing the meal entries of a day.

struct AddMealEntryInput {
    QString foodId;
    QString mealType; // "breakfast", "lunch", "dinner", "snack" or another the caller holds
    std::optional<double> amountG;

    QJsonObject toJson() const;
    friend bool operator==(const AddMealEntryInput&, const AddMealEntryInput&) = default;
};

struct AddMealEntriesBody {
    QList<AddMealEntryInput> entries;
    std::optional<QString> date; // day key

    QJsonObject toJson() const;
    friend bool operator==(const AddMealEntriesBody&, const AddMealEntriesBody&) = default;
};

struct UpdateAmountChanges {
    qint64 amountG = 0; // whole grams
    QJsonObject toJson() const { return {{QStringLiteral("amountG"), amountG}}; }
};

struct UpdateEdit {
    QString id;
    UpdateAmountChanges changes;
    QJsonObject toJson() const;
};

struct UpdateMealEntriesBody {
    QList<UpdateEdit> edits;
    QJsonObject toJson() const;
};

struct UpdateMealTypeChanges {
    QString mealType;
    QJsonObject toJson() const { return {{QStringLiteral("mealType"), mealType}}; }
};

struct UpdateMealTypeEdit {
    QString id;
    UpdateMealTypeChanges changes;
    QJsonObject toJson() const;
};

struct UpdateMealTypeBody {
    QList<UpdateMealTypeEdit> edits;
    QJsonObject toJson() const;
};

struct DeleteMealEntriesBody {
    QStringList ids;
    QJsonObject toJson() const;
};

struct DeleteMealEntriesResponse {
    std::optional<bool> ok;
    std::optional<qint64> deletedCount;

    static DeleteMealEntriesResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<bool>(QStringLiteral("ok")),
                json.readIfPresent<qint64>(QStringLiteral("deletedCount"))};
    }
    friend bool operator==(const DeleteMealEntriesResponse&,
                           const DeleteMealEntriesResponse&) = default;
};

struct ProposeMealPlanBody {
    std::optional<QString> date; // day key
    std::optional<QString> mealType;
    QJsonObject toJson() const;
};

namespace Endpoints {

// POST /api/tools/add-meal-entries {entries, date?}; refreshes history.
Endpoint<ToolEnvelope<AddMealEntriesOutput>> addMealEntries(const QList<AddMealEntryInput>& entries,
                                                            const std::optional<QString>& date);

// POST /api/tools/update-meal-entries with one amount edit; refreshes history.
Endpoint<ToolEnvelope<UpdateMealEntriesResponse>> updateMealEntryAmount(const QString& id,
                                                                        qint64 amountG);

// One amount edit per (entry id, whole grams) pair, in order; refreshes history.
Endpoint<ToolEnvelope<UpdateMealEntriesResponse>>
updateMealEntryAmounts(const QList<QPair<QString, qint64>>& edits);

// One meal-type edit; refreshes history.
Endpoint<ToolEnvelope<UpdateMealEntriesResponse>> updateMealEntryMealType(const QString& id,
                                                                          const QString& mealType);

// POST /api/tools/delete-meal-entries {ids}; refreshes history.
Endpoint<ToolEnvelope<DeleteMealEntriesResponse>> deleteMealEntries(const QStringList& ids);

// POST /api/tools/propose-meal-plan {date?, mealType?}; a preview, no refresh.
Endpoint<ToolEnvelope<ProposeMealPlanPreview>>
proposeMealPlan(const std::optional<QString>& date, const std::optional<QString>& mealType);

} // namespace Endpoints
