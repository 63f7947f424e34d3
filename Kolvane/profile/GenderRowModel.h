#pragma once

#include "chat/GenderSelectModel.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class APIClient;
class DayStateStore;
class ProfileStore;

// The profile screen's gender options. A tap saves at once with PUT
// "/api/user/profile" {"gender"}; the day state and the profile take the
// choice before the request goes out and get the previous one back when it
// fails, even when the screen has gone by then.
class GenderRowModel : public QObject {
    Q_OBJECT

public:
    GenderRowModel(ProfileStore* store, DayStateStore* dayState, APIClient* api,
                   QObject* parent = nullptr);

    GenderChoice selection() const { return m_selection; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    // The row came on screen: marks the profile's gender, once per row.
    void seed();
    OwnedTask save(GenderChoice tapped);

signals:
    void changed();

private:
    QPointer<ProfileStore> m_store;
    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    GenderChoice m_selection = GenderChoice::preferNotToSay;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    bool m_seeded = false;
};
