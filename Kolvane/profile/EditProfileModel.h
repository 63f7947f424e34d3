#pragma once

#include "platform/OwnedTask.h"
#include "profile/BirthdateRowModel.h"
#include "profile/GenderRowModel.h"
#include "profile/NameRowModel.h"
#include "profile/PreferredFoodsModel.h"
#include "profile/ProfileStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class APIClient;
class AuthCoordinator;
class Clock;
class DayStateStore;

// The "Edit profile" screen: the name and e-mail of the signed-in account,
// and the profile block below them (the rows once a profile is held, else a
// spinner while loading, else the load error with "Try again"). Owns the
// screen's ProfileStore; builds the rows' models over it.
class EditProfileModel : public QObject {
    Q_OBJECT

public:
    enum class Block {
        nothing,
        rows,
        loading,
        error
    };

    EditProfileModel(AuthCoordinator* auth, DayStateStore* dayState, APIClient* api,
                     const Clock* clock, QObject* parent = nullptr);

    ProfileStore& store() { return *m_store; }
    NameRowModel& name() { return *m_name; }
    // The account's e-mail address; none hides its row.
    std::optional<QString> email() const;
    Block block() const;
    // The last load's failure, empty when it did not fail.
    QString loadError() const { return m_store->loadError().value_or(QString()); }

    // The screen came on screen: loads while no profile is held.
    void shown();
    // "Try again".
    void retry();

    std::unique_ptr<GenderRowModel> makeGenderRow();
    std::unique_ptr<BirthdateRowModel> makeBirthdateRow();
    std::unique_ptr<PreferredFoodsModel> makePreferredFoods();

signals:
    // The block or the e-mail changed.
    void changed();

private:
    QPointer<AuthCoordinator> m_auth;
    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    const Clock* m_clock;
    ProfileStore* m_store;
    NameRowModel* m_name;
};
