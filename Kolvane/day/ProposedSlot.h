#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// A slot drafted on the device before it exists on the backend: made by the
// default proposal and the add sheet, edited in the set-up sheet, saved by
// the day-structure store. `localId` is its identity in lists.
struct ProposedSlot {
    QUuid localId;
    QString slotType; // "meal", "checkup" or "training"
    QString name;
    std::optional<QString> usualTime; // "HH:mm"

    // A draft with a fresh identity.
    static ProposedSlot make(QString slotType, QString name, std::optional<QString> usualTime) {
        return {QUuid::createUuid(), std::move(slotType), std::move(name), std::move(usualTime)};
    }
    friend bool operator==(const ProposedSlot&, const ProposedSlot&) = default;
};
