/*
 * Edits the foods optimistically: add() and remove() change m_foods at once, then save() sends the
 * whole list and restores the earlier copy on failure. m_busy lets one save run at a time and also
 * holds off followStore(). A successful save is written to the profile store before the flag
 * drops, so the store's own change signal is ignored here.
 */
#include "profile/PreferredFoodsModel.h"

#include "platform/Haptics.h"
#include "profile/ProfileSave.h"
#include "profile/ProfileStore.h"

#include <QCoreApplication>

namespace {

// Sends the whole list and, when the backend took it, writes it into the
// held profile; runs to its end whether or not the editor is still there.
QCoro::Task<std::optional<QString>> commit(APIClient* api, QPointer<ProfileStore> store,
                                           QStringList foods) {
    UpdateUserProfileBody body;
    body.preferredFoods = foods;
    const std::optional<QString> failure = co_await ProfileSave::send(
        api, body,
        QCoreApplication::translate("PreferredFoodsModel", "Could not update. Please try again."));
    // The store is checked after the await, as it may have gone or lost its profile by then.
    // Copying the profile it holds now keeps changes made to other fields meanwhile.
    if (!failure && store && store->profile()) {
        UserProfile profile = *store->profile();
        profile.preferredFoods = foods;
        store->setProfile(profile);
    }
    co_return failure;
}

} // namespace

PreferredFoodsModel::PreferredFoodsModel(ProfileStore* store, APIClient* api, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_api(api) {
    if (store && store->profile())
        m_foods = store->profile()->preferredFoods;
    if (store)
        connect(store, &ProfileStore::profileChanged, this, &PreferredFoodsModel::followStore);
}

void PreferredFoodsModel::setDraft(const QString& draft) {
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

void PreferredFoodsModel::followStore() {
    // What the user is typing, even blanks, wins over a change from outside.
    if (!m_store || !m_store->profile() || m_busy || !m_draft.isEmpty())
        return;
    const QStringList& foods = m_store->profile()->preferredFoods;
    if (foods == m_foods)
        return;
    m_foods = foods;
    emit changed();
}

OwnedTask PreferredFoodsModel::add() {
    const QString food = m_draft.trimmed();
    if (food.isEmpty() || m_busy)
        co_return;
    for (const QString& listed : std::as_const(m_foods)) {
        // This check comes before isFull(), so typing "apple" when "Apple" is listed clears the
        // field even in a full list.
        if (listed.compare(food, Qt::CaseInsensitive) == 0) {
            setDraft(QString());
            emit changed();
            co_return;
        }
    }
    // With 20 foods listed nothing is sent, and the draft stays in the field.
    if (isFull())
        co_return;
    const QStringList previous = m_foods;
    m_foods.append(food);
    setDraft(QString());
    co_await save(previous);
}

OwnedTask PreferredFoodsModel::remove(QString food) {
    if (m_busy)
        co_return;
    const QStringList previous = m_foods;
    m_foods.removeAll(food);
    co_await save(previous);
}

OwnedTask PreferredFoodsModel::save(QStringList previous) {
    // Both callers test m_busy before they touch m_foods, so `previous` is never a list that
    // another save might still take back.
    m_busy = true;
    m_errorText.reset();
    emit changed();
    const std::optional<QString> failure = co_await commit(m_api, m_store, m_foods);
    if (failure) {
        m_foods = previous;
        m_errorText = failure;
    } else {
        Haptics::impact(HapticImpactStyle::light);
    }
    m_busy = false;
    emit changed();
}
