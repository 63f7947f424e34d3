/*
 * Shows a tapped gender everywhere before the backend has answered, and takes it back if the
 * request fails. save() updates the row, the day state and the held profile, then waits for
 * commit(). The undoing is split: commit() restores the two stores, which may outlive the row, and
 * save() restores the row's own selection.
 */
#include "profile/GenderRowModel.h"

#include "day/DayStateStore.h"
#include "platform/Haptics.h"
#include "profile/ProfileSave.h"
#include "profile/ProfileStore.h"

namespace {

// Writes `gender` into the held profile; nothing without one.
void writeGender(ProfileStore* store, std::optional<DayGender> gender) {
    if (!store || !store->profile())
        return;
    // Changes a copy of the profile as held now, so its other fields keep their current values.
    UserProfile profile = *store->profile();
    profile.gender = gender;
    store->setProfile(profile);
}

// Sends the choice and, when it fails, puts the previous one back into the
// day state and the profile; runs to its end whether or not the row is
// still there. Gives the failure line.
QCoro::Task<std::optional<QString>> commit(APIClient* api, QPointer<DayStateStore> dayState,
                                           QPointer<ProfileStore> store, GenderChoice tapped,
                                           GenderChoice previous) {
    UpdateUserProfileBody body;
    body.gender = GenderSelectModel::wireValue(tapped);
    const std::optional<QString> failure =
        co_await ProfileSave::send(api, body, QObject::tr("Could not update. Please try again."));
    if (failure) {
        // The old value is derived from the previous choice, not read from the stores, which
        // already hold the new one.
        const std::optional<DayGender> gender = GenderSelectModel::dayGender(previous);
        // Each store is checked by itself, as either may have gone during the request.
        if (dayState)
            dayState->setGender(gender);
        writeGender(store, gender);
    }
    co_return failure;
}

} // namespace

GenderRowModel::GenderRowModel(ProfileStore* store, DayStateStore* dayState, APIClient* api,
                               QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_dayState(dayState)
    , m_api(api) {}

void GenderRowModel::seed() {
    if (m_seeded)
        return;
    // Set even without a profile, so a later call does not overwrite the user's choice.
    m_seeded = true;
    m_selection = GenderSelectModel::choice(
        m_store && m_store->profile() ? m_store->profile()->gender : std::nullopt);
    emit changed();
}

OwnedTask GenderRowModel::save(GenderChoice tapped) {
    // Tapping the current choice sends nothing, and a tap during a request is dropped.
    if (tapped == m_selection || m_busy)
        co_return;
    // Must be read before the next line replaces it, since both undo steps depend on it.
    const GenderChoice previous = m_selection;
    m_selection = tapped;
    const std::optional<DayGender> gender = GenderSelectModel::dayGender(tapped);
    if (m_dayState)
        m_dayState->setGender(gender);
    writeGender(m_store, gender);
    m_busy = true;
    m_errorText.reset();
    emit changed();

    const std::optional<QString> failure =
        co_await commit(m_api, m_dayState, m_store, tapped, previous);
    if (failure) {
        // The stores are already back to the old value here, so listeners of changed() find them
        // and the row in step.
        m_selection = previous;
        m_errorText = failure;
    } else {
        Haptics::impact(HapticImpactStyle::light);
    }
    m_busy = false;
    emit changed();
}
