#pragma once

#include <QDateTime>
#include <QSet>
#include <QWidget>

class Clock;
class UserDefaults;

// The invitation on today's page when the day has a plan but no day
// structure: "Set up my day" asks the owner for the set-up sheet; "Not now"
// records the day and asks the owner to hide the card.
class DayStructureSetupCard : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString date; // the day key "Not now" records
    };

    DayStructureSetupCard(Fields fields, UserDefaults* defaults, const Clock* clock,
                          QWidget* parent = nullptr);

    static QString bodyText();
    static QSet<QString> loadDismissedDays(UserDefaults& defaults, const QDateTime& now);
    static void markDismissed(UserDefaults& defaults, const QString& date, const QDateTime& now);
    // Appends `date` to the user-defaults array `key` (once).
    static void rememberDay(UserDefaults& defaults, const QString& key, const QString& date);

    void setUp();
    void notNow();

signals:
    // "Set up my day": the owner opens the set-up sheet.
    void setUpRequested();
    // "Not now" recorded the day: the owner hides the card.
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
    UserDefaults* m_defaults;
    const Clock* m_clock;
};
