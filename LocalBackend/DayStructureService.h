#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace localbackend {

class BackendStore;

// The user's recurring day structure: template slots with their usual times
// and per-weekday overrides, from which each day's slots are built. A new
// user has none; an account can be given a starting structure (the demo
// week's) the first time its structure is read. Refusals are thrown as
// RouteError tool errors.
class DayStructureService {
public:
    struct Row {
        QString id;
        QString slotType;
        QString name;
        std::optional<QString> usualTime;
        std::optional<QString> mealType;
        std::optional<QString> checkupSlotKey;
        std::optional<QString> fixedState; // a state the demo always shows
        std::optional<QString> trainingCategory;
        std::optional<QString> trainingTypeId;
        qint64 sortOrder = 0;
    };
    struct Override {
        QString slotId;
        QString weekday;
        std::optional<QString> usualTime;
        bool hidden = false;
    };
    struct Seed {
        QList<Row> rows;
        QList<Override> overrides;
    };
    // The structure an account starts with, asked once per account.
    using Seeder = std::function<Seed(const QString& userId)>;

    DayStructureService(BackendStore& store, Seeder seeder);

    // "MON" ... "SUN" of a day key; empty for a text that is not one.
    static QString weekdayOf(const QString& dayKey);

    // {slots: [...]} as get-day-structure answers.
    QJsonObject structure(const QString& userId);
    // One edit: "add", "rename", "changeTime" (with a weekday: that weekday
    // only), "reorder", "changeTrainingBinding", and "hide" / "show" of a
    // weekday. Answers {slot: {id}}.
    QJsonObject updateSlot(const QString& userId, const QJsonObject& body);
    QJsonObject removeSlot(const QString& userId, const QString& slotId);
    bool hasSlot(const QString& userId, const QString& slotId);
    // The slots of one day in order: weekday overrides applied, hidden ones
    // dropped.
    QList<Row> daySlots(const QString& userId, const QString& dayKey);

private:
    void ensureSeeded(const QString& userId);
    QList<Row> rows(const QString& userId);
    QList<Override> overrides(const QString& userId);

    BackendStore& m_store;
    Seeder m_seeder;
};

} // namespace localbackend
