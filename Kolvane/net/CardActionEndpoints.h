/*
 * Declares the bodies and answers of the tool card routes. A caller fills a body struct, or passes
 * plain values for updateFood and a reference for recordToolAction, and gets back an Endpoint
 * whose type names the answer. Optional members in a body mean a key that may be left out; in an
 * answer they mean a field the backend may not have given.
 */
#pragma once

#include "net/CardActionChatRef.h"
#include "net/Endpoint.h"
#include "net/ToolEnvelope.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

// The routes behind the buttons of the chat's tool cards.

struct ConfirmFoodAddBody {
    QString name;
    std::optional<QString> brand;
    // The numeric defaults are real values, not markers for "unknown": a field left alone is sent
    // as 0.
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    // A whole number, unlike the gram amounts. Assigning a double drops the fraction, so 212.6
    // becomes 212; round first if that matters.
    qint64 calories = 0;
    std::optional<double> servingSizeG;
    std::optional<QString> servingLabel;
    std::optional<QString> barcode;
    std::optional<bool> isPublic; // the card always sets it, false included
    // Ties the action to its place in the chat; left unset, the body has no "chatRef" key.
    std::optional<CardActionChatRef> chatRef;

    QJsonObject toJson() const;
};

// updateFood fills this by position, id first and then changes, so keep the members in this order.
struct UpdateFoodBody {
    struct Changes {
        bool isPublic = false;
        QJsonObject toJson() const;
    };
    QString id;
    Changes changes;

    QJsonObject toJson() const;
};

struct CommitMealPlanMeal {
    QString foodId;
    QString mealType;
    // Grams of the food in this meal, fractions allowed.
    double amountG = 0;

    QJsonObject toJson() const;
};

struct CommitMealPlanBody {
    QString planDate; // day key
    QList<CommitMealPlanMeal> meals;
    std::optional<bool> verified; // never set by the app, so never written
    std::optional<CardActionChatRef> chatRef;

    QJsonObject toJson() const;
};

struct ConfirmMemoryBody {
    QString kind;
    QString value;
    QString source;
    std::optional<QString> confidence;
    // Starts as true, so code that reports a refusal must set it to false itself.
    bool memoryAccepted = true;
    std::optional<CardActionChatRef> chatRef;

    QJsonObject toJson() const;
};

struct RecordToolActionResponse {
    // Three states: true, false and not given. Testing only whether the optional holds a value
    // would take an explicit false for success.
    std::optional<bool> ok;

    static RecordToolActionResponse fromJson(const JsonReader& json);
    friend bool operator==(const RecordToolActionResponse&,
                           const RecordToolActionResponse&) = default;
};

struct ConfirmFoodAddRestResponse {
    std::optional<QString> id; // the food's id
    std::optional<QString> name;
    std::optional<bool> created;

    static ConfirmFoodAddRestResponse fromJson(const JsonReader& json);
    friend bool operator==(const ConfirmFoodAddRestResponse&,
                           const ConfirmFoodAddRestResponse&) = default;
};

struct UpdateFoodRestResponse {
    // The food as the answer describes it; each field may be absent separately.
    struct Updated {
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<bool> isPublic;

        static Updated fromJson(const JsonReader& json);
        friend bool operator==(const Updated&, const Updated&) = default;
    };
    std::optional<bool> ok;
    std::optional<Updated> updated;

    static UpdateFoodRestResponse fromJson(const JsonReader& json);
    friend bool operator==(const UpdateFoodRestResponse&, const UpdateFoodRestResponse&) = default;
};

struct CommitMealPlanRestResponse {
    std::optional<QString> planId;
    // Read independently of entryIds, and nothing here checks that the count matches the length of
    // that list.
    std::optional<qint64> entryCount;
    std::optional<QStringList> entryIds;

    static CommitMealPlanRestResponse fromJson(const JsonReader& json);
    friend bool operator==(const CommitMealPlanRestResponse&,
                           const CommitMealPlanRestResponse&) = default;
};

struct ConfirmMemoryRestResponse {
    std::optional<bool> ok;
    std::optional<QString> memoryId;
    std::optional<bool> persisted;

    static ConfirmMemoryRestResponse fromJson(const JsonReader& json);
    // An absent field equals only another absent field, so persisted = nullopt and persisted =
    // false compare as different.
    friend bool operator==(const ConfirmMemoryRestResponse&,
                           const ConfirmMemoryRestResponse&) = default;
};

namespace Endpoints {

// POST /api/chat/record-tool-action with the reference as the body.
Endpoint<RecordToolActionResponse> recordToolAction(const CardActionChatRef& chatRef);

// POST /api/tools/confirm-food-add
Endpoint<ToolEnvelope<ConfirmFoodAddRestResponse>> confirmFoodAdd(const ConfirmFoodAddBody& body);

// POST /api/tools/update-food {id, changes: {isPublic}}
Endpoint<ToolEnvelope<UpdateFoodRestResponse>> updateFood(const QString& foodId, bool isPublic);

// POST /api/tools/commit-meal-plan; refreshes history.
Endpoint<ToolEnvelope<CommitMealPlanRestResponse>> commitMealPlan(const CommitMealPlanBody& body);

// POST /api/tools/confirm-memory
Endpoint<ToolEnvelope<ConfirmMemoryRestResponse>> confirmMemory(const ConfirmMemoryBody& body);

} // namespace Endpoints
