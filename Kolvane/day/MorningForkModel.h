#pragma once

#include "platform/OwnedTask.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

class APIClient;
class Clock;
class DayStateStore;
class UserDefaults;

// The card of a day with nothing planned yet, without widgets: copying the
// previous day's meals onto it, and the days on which the user chose to log as
// they go ("repeatDayForkDismissed", forgotten after 30 days).
class MorningForkModel : public QObject {
    Q_OBJECT

public:
    static inline const QString dismissedKey = QStringLiteral("repeatDayForkDismissed");

    MorningForkModel(DayStateStore* dayState, APIClient* api, UserDefaults* defaults,
                     const Clock* clock, QString date, QObject* parent = nullptr);

    // The dismissed day keys no older than 30 days before `now`; the stored
    // list is rewritten when something was pruned. A stored value that is not
    // an array of strings only reads as empty.
    static QSet<QString> loadDismissedDays(UserDefaults& defaults, const QDateTime& now);
    static void markDismissed(UserDefaults& defaults, const QDateTime& now, const QString& day);
    // The message under "MEALS" for the last copy's count.
    static QString messageText(const std::optional<qint64>& copied);
    static QString failureText();

    const QString& date() const { return m_date; }
    // The day copied from: the day before the card's own day, so that a card
    // tapped after midnight never copies a day onto itself.
    QString sourceDate() const;
    bool inFlight() const { return m_inFlight; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const std::optional<qint64>& copied() const { return m_copied; }

    // "Same as yesterday"; nothing while a copy runs.
    OwnedTask copy();
    // "Just log as I go": records the day (before the owner hears of it).
    void dismiss();

signals:
    void changed();

private:
    QDateTime now() const;

    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    UserDefaults* m_defaults;
    const Clock* m_clock;
    QString m_date;
    bool m_inFlight = false;
    std::optional<QString> m_errorText;
    std::optional<qint64> m_copied;
};
