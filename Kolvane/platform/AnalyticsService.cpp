/*
 * Keeps one process-wide pointer to the installed service and falls back to a base instance whose
 * methods do nothing.
 */
#include "platform/AnalyticsService.h"

namespace {

// Returns a reference, so setCurrent() can assign through it; the static inside starts as null.
AnalyticsService*& installed() {
    static AnalyticsService* service = nullptr;
    return service;
}

} // namespace

AnalyticsService& AnalyticsService::current() {
    static AnalyticsService fallback;
    AnalyticsService* service = installed();
    return service ? *service : fallback;
}

void AnalyticsService::setCurrent(AnalyticsService* service) {
    installed() = service;
}

void AnalyticsService::identify(const QString&, const std::optional<QJsonObject>&,
                                const std::optional<QJsonObject>&) {}

void AnalyticsService::capture(const QString&, const QJsonObject&) {}

void AnalyticsService::reset() {}
