#pragma once

#include "day/DayState.h"

#include <QCoreApplication>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class APIClient;
class DayStateStore;

// The day type (the wire's target type) of the viewed day as its chip shows
// it, and the switch to another type through the backend.
class DayTypeChoice {
    Q_DECLARE_TR_FUNCTIONS(DayTypeChoice)

public:
    DayTypeChoice() = delete;

    struct Chip {
        QString displayName;
        std::optional<QString> icon; // symbol name of the source mark
        QString accessibleLabel;
    };

    // "Rest day" / "Training day" for the type named "default" (any case),
    // else the name itself.
    static QString displayName(const QString& name, bool inferOnTraining);
    // None unless the day has an active type and at least two to choose from.
    static std::optional<Chip> chip(const std::optional<DayState>& state);

    // Switches `date` to the type `targetTypeId` and reloads it. Throws the
    // request's error, or APIError::server (status 200) when the backend
    // answers with an error text or with "ok" false; the day is then not
    // reloaded.
    static QCoro::Task<> switchDayType(APIClient* api, DayStateStore* dayState,
                                       QString targetTypeId, QString date);
};
