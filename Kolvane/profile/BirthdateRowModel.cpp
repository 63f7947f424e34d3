/*
 * Holds the date the row shows and saves a picked one. seed() copies the stored birthdate in once.
 * pick() shows the new date immediately, then waits for commit(), which alone writes to the held
 * profile and does so only after the request succeeded. m_busy keeps a second pick out until the
 * first is answered.
 */
#include "profile/BirthdateRowModel.h"

#include "day/DayKey.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"
#include "profile/ProfileSave.h"
#include "profile/ProfileStore.h"

#include <QCoreApplication>

namespace {

// Sends the day and, when the backend took it, writes it into the held
// profile; runs to its end whether or not the row is still there.
QCoro::Task<std::optional<QString>> commit(APIClient* api, QPointer<ProfileStore> store,
                                           QString dayKey) {
    UpdateUserProfileBody body;
    body.birthdate = dayKey;
    const std::optional<QString> failure = co_await ProfileSave::send(
        api, body,
        QCoreApplication::translate("BirthdateRowModel", "Could not update. Please try again."));
    // Checked after the wait, since the store or its profile may have gone meanwhile. The copy is
    // also taken now, so other fields changed during the request are kept.
    if (!failure && store && store->profile()) {
        UserProfile profile = *store->profile();
        profile.birthdate = dayKey;
        store->setProfile(profile);
    }
    co_return failure;
}

} // namespace

BirthdateRowModel::BirthdateRowModel(ProfileStore* store, APIClient* api, const Clock* clock,
                                     QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_api(api)
    , m_clock(clock)
    , m_date(defaultDate(clock->now())) {}

QDate BirthdateRowModel::defaultDate(const QDateTime& now) {
    // A day missing in the target year moves back: 29 February 2024 gives 28 February 1999.
    return now.toLocalTime().date().addYears(-25);
}

QDate BirthdateRowModel::earliest() const {
    return m_clock->now().toLocalTime().date().addYears(-120);
}

QDate BirthdateRowModel::latest() const {
    return m_clock->now().toLocalTime().date();
}

void BirthdateRowModel::seed() {
    if (m_seeded)
        return;
    // Set even when no profile is held, so a later call does not replace the date.
    m_seeded = true;
    if (m_store && m_store->profile() && m_store->profile()->birthdate) {
        // A stored text that is no date leaves the default date and "not set".
        if (const auto date = DayKey::toDate(*m_store->profile()->birthdate)) {
            m_date = *date;
            m_isSet = true;
        }
    }
    emit changed();
}

OwnedTask BirthdateRowModel::pick(QDate date) {
    if (!date.isValid() || m_busy)
        co_return;
    m_date = date;
    const QString key = DayKey::fromDate(date);
    // The stored day needs no request, but m_date may have moved, so changed() still goes out.
    if (m_isSet && m_store && m_store->profile() && m_store->profile()->birthdate == key) {
        emit changed();
        co_return;
    }
    const bool wasSet = m_isSet;
    m_isSet = true;
    m_busy = true;
    m_errorText.reset();
    emit changed();

    const std::optional<QString> failure = co_await commit(m_api, m_store, key);
    if (failure) {
        // Only the "set" mark goes back; m_date keeps the picked day beside the error.
        m_isSet = wasSet;
        m_errorText = failure;
    } else {
        Haptics::impact(HapticImpactStyle::light);
    }
    m_busy = false;
    emit changed();
}
