#pragma once

#include <QWidget>

#include <functional>

class UserDefaults;

// The invitation to set up the day structure. Stand-in for the
// day-structure views' own card, which replaces it: "Not now" records the day
// in "dayStructureSetupDismissed" and calls onDismiss.
class DayStructureSetupCard : public QWidget {
    Q_OBJECT

public:
    DayStructureSetupCard(UserDefaults* defaults, QString date, std::function<void()> onDismiss,
                          QWidget* parent = nullptr);

    // Appends `date` to the user-defaults array `key` (once).
    static void rememberDay(UserDefaults& defaults, const QString& key, const QString& date);
};
