#pragma once

#include "platform/OwnedTask.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class APIClient;
class Clock;
class ProfileStore;

// The profile screen's birthdate picker. Without a stored birthdate it shows
// "Not set" over a dimmed date 25 years back; a committed date saves at once
// with PUT "/api/user/profile" {"birthdate"} and reaches the profile only
// when the backend took it.
class BirthdateRowModel : public QObject {
    Q_OBJECT

public:
    BirthdateRowModel(ProfileStore* store, APIClient* api, const Clock* clock,
                      QObject* parent = nullptr);

    // 25 years before now, as a local date.
    static QDate defaultDate(const QDateTime& now);

    QDate date() const { return m_date; }
    bool isSet() const { return m_isSet; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    // The dates the picker offers: 120 years back to today, read now.
    QDate earliest() const;
    QDate latest() const;

    // The row came on screen: takes the stored birthdate, once per row.
    void seed();
    // The user committed `date` in the picker.
    OwnedTask pick(QDate date);

signals:
    void changed();

private:
    QPointer<ProfileStore> m_store;
    APIClient* m_api;
    const Clock* m_clock;
    QDate m_date;
    bool m_isSet = false;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    bool m_seeded = false;
};
