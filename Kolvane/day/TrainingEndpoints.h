#pragma once

#include "day/TrainingTypeItem.h"
#include "net/Endpoint.h"
#include "net/ToolEnvelope.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// The training-type catalogue, and deleting logged training.

struct ListTrainingTypesResponse {
    QList<TrainingTypeItem> types;
    std::optional<QStringList> categories;

    static ListTrainingTypesResponse fromJson(const JsonReader& json) {
        return {json.read<QList<TrainingTypeItem>>(QStringLiteral("types")),
                json.readIfPresent<QStringList>(QStringLiteral("categories"))};
    }
    friend bool operator==(const ListTrainingTypesResponse&,
                           const ListTrainingTypesResponse&) = default;
};

struct AddTrainingTypeBody {
    QString name;
    std::optional<QString> sheetColumn;
    std::optional<QString> sheetValueKind; // only together with a column
    std::optional<QString> category;

    QJsonObject toJson() const;
};

// The answer of both add-training-type and update-training-type.
struct AddTrainingTypeResponse {
    std::optional<TrainingTypeItem> type;

    static AddTrainingTypeResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<TrainingTypeItem>(QStringLiteral("type"))};
    }
    friend bool operator==(const AddTrainingTypeResponse&,
                           const AddTrainingTypeResponse&) = default;
};

// An edit of a training type. With includeMapping the spreadsheet mapping is
// always stated (null removes it); without it the mapping is left alone.
// clearCategory removes the category explicitly; otherwise an absent category
// leaves the stored one alone.
struct UpdateTrainingTypeBody {
    QString typeId;
    std::optional<QString> name;
    bool includeMapping = false; // never written itself
    std::optional<QString> sheetColumn;
    std::optional<QString> sheetValueKind;
    std::optional<QString> category;
    bool clearCategory = false;

    QJsonObject toJson() const;
};

struct RemoveTrainingTypeBody {
    QString typeId;
    QJsonObject toJson() const { return {{QStringLiteral("typeId"), typeId}}; }
};

struct RemoveTrainingTypeResponse {
    std::optional<bool> removed;
    std::optional<QString> typeId;

    static RemoveTrainingTypeResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<bool>(QStringLiteral("removed")),
                json.readIfPresent<QString>(QStringLiteral("typeId"))};
    }
    friend bool operator==(const RemoveTrainingTypeResponse&,
                           const RemoveTrainingTypeResponse&) = default;
};

struct DeleteTrainingBody {
    QStringList ids; // written even when empty
    QJsonObject toJson() const;
};

struct DeleteTrainingResponse {
    std::optional<bool> ok;
    std::optional<qint64> deletedCount;

    static DeleteTrainingResponse fromJson(const JsonReader& json) {
        return {json.readIfPresent<bool>(QStringLiteral("ok")),
                json.readIfPresent<qint64>(QStringLiteral("deletedCount"))};
    }
    friend bool operator==(const DeleteTrainingResponse&, const DeleteTrainingResponse&) = default;
};

namespace Endpoints {

// POST /api/tools/list-training-types "{}"
Endpoint<ToolEnvelope<ListTrainingTypesResponse>> listTrainingTypes();

// POST /api/tools/add-training-type
Endpoint<ToolEnvelope<AddTrainingTypeResponse>> addTrainingType(const AddTrainingTypeBody& body);

// POST /api/tools/update-training-type
Endpoint<ToolEnvelope<AddTrainingTypeResponse>>
updateTrainingType(const UpdateTrainingTypeBody& body);

// POST /api/tools/remove-training-type {typeId}
Endpoint<ToolEnvelope<RemoveTrainingTypeResponse>> removeTrainingType(const QString& typeId);

// POST /api/tools/delete-training {ids}; refreshes history.
Endpoint<ToolEnvelope<DeleteTrainingResponse>> deleteTraining(const QStringList& ids);

} // namespace Endpoints
