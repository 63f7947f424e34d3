/*
 * Appends one text entry per feedback request to a single process-wide list, which recorded()
 * reads and clearRecorded() empties. Entries pile up until cleared, and nothing locks the list.
 */
#include "platform/Haptics.h"

namespace {

// Built on first use and returned by reference, so callers change the one shared list.
QStringList& log() {
    static QStringList requests;
    return requests;
}

QString name(HapticImpactStyle style) {
    switch (style) {
    case HapticImpactStyle::light:
        return QStringLiteral("light");
    case HapticImpactStyle::medium:
        return QStringLiteral("medium");
    case HapticImpactStyle::heavy:
        return QStringLiteral("heavy");
    case HapticImpactStyle::soft:
        return QStringLiteral("soft");
    case HapticImpactStyle::rigid:
        return QStringLiteral("rigid");
    }
    // Reached only by a value outside the enum; the entry would then be just "impact.".
    return {};
}

QString name(HapticNotificationType type) {
    switch (type) {
    case HapticNotificationType::success:
        return QStringLiteral("success");
    case HapticNotificationType::warning:
        return QStringLiteral("warning");
    case HapticNotificationType::error:
        return QStringLiteral("error");
    }
    return {};
}

} // namespace

void Haptics::impact(HapticImpactStyle style) {
    log().append(QStringLiteral("impact.") + name(style));
}

void Haptics::selectionChanged() {
    log().append(QStringLiteral("selection"));
}

void Haptics::notification(HapticNotificationType type) {
    log().append(QStringLiteral("notification.") + name(type));
}

// Returns a copy, so a later request or clear doesn't alter what the caller holds.
QStringList Haptics::recorded() {
    return log();
}

void Haptics::clearRecorded() {
    log().clear();
}
