/*
 * Stands in for the analytics service and sends nothing: each override stores its arguments in a
 * list for its kind and also adds an entry to a shared log, which keeps the order between kinds.
 */
#pragma once

#include "platform/AnalyticsService.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// An analytics service that keeps every call, for tests to read back.
class RecordingAnalytics : public AnalyticsService {
public:
    struct Identify {
        QString distinctId;
        // Kept optional so that a test can tell an argument left out from an empty object.
        std::optional<QJsonObject> set;
        std::optional<QJsonObject> setOnce;
    };
    struct Capture {
        QString event;
        QJsonObject properties;
    };

    void identify(const QString& distinctId, const std::optional<QJsonObject>& set,
                  const std::optional<QJsonObject>& setOnce) override {
        identifies.append({distinctId, set, setOnce});
        calls.append(QStringLiteral("identify"));
    }
    void capture(const QString& event, const QJsonObject& properties) override {
        captures.append({event, properties});
        // An event "open" is logged as "capture:open"; its properties are found in `captures`.
        calls.append(QStringLiteral("capture:") + event);
    }
    void reset() override {
        // Counts the call and leaves earlier records in place.
        ++resets;
        calls.append(QStringLiteral("reset"));
    }

    QList<Identify> identifies;
    QList<Capture> captures;
    int resets = 0;
    QStringList calls; // in order: "identify", "capture:<event>", "reset"
};
