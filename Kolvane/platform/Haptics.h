#pragma once

#include <QStringList>

enum class HapticImpactStyle {
    light,
    medium,
    heavy,
    soft,
    rigid
};

enum class HapticNotificationType {
    success,
    warning,
    error
};

// Tactile feedback. Desktops have no feedback generator, so every request is a
// no-op that is only recorded, which lets tests see what a control asked for.
// GUI thread only.
class Haptics {
public:
    static void impact(HapticImpactStyle style);
    static void selectionChanged();
    static void notification(HapticNotificationType type);

    // Requests so far, oldest first: "impact.light", "selection",
    // "notification.success", ...
    static QStringList recorded();
    static void clearRecorded();
};
