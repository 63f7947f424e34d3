/*
 * Gathers the account and one ProfileStore behind a single changed() signal. email() and block()
 * keep no copy: they read their sources on each call, so a listener simply asks again after the
 * signal. The row models made here share that one store, so what one row saves the others can see.
 */
#include "profile/EditProfileModel.h"

#include "auth/AuthCoordinator.h"
#include "day/DayStateStore.h"

EditProfileModel::EditProfileModel(AuthCoordinator* auth, DayStateStore* dayState, APIClient* api,
                                   const Clock* clock, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_dayState(dayState)
    , m_api(api)
    , m_clock(clock)
    , m_store(new ProfileStore(api, this))
    , m_name(new NameRowModel(auth, this)) {
    for (auto signal : {&ProfileStore::profileChanged, &ProfileStore::isLoadingChanged,
                        &ProfileStore::loadErrorChanged})
        connect(m_store, signal, this, &EditProfileModel::changed);
    if (auth)
        connect(auth, &AuthCoordinator::userEmailChanged, this, &EditProfileModel::changed);
}

std::optional<QString> EditProfileModel::email() const {
    if (!m_auth || !m_auth->userEmail() || m_auth->userEmail()->isEmpty())
        return std::nullopt;
    return m_auth->userEmail();
}

EditProfileModel::Block EditProfileModel::block() const {
    // The order matters: a held profile keeps its rows on screen even while a reload runs or after
    // it failed.
    if (m_store->profile())
        return Block::rows;
    if (m_store->isLoading())
        return Block::loading;
    if (m_store->loadError())
        return Block::error;
    return Block::nothing;
}

void EditProfileModel::shown() {
    if (!m_store->profile())
        m_store->load();
}

void EditProfileModel::retry() {
    // Unlike shown(), this loads whether or not a profile is held.
    m_store->load();
}

std::unique_ptr<GenderRowModel> EditProfileModel::makeGenderRow() {
    return std::make_unique<GenderRowModel>(m_store, m_dayState, m_api);
}

std::unique_ptr<BirthdateRowModel> EditProfileModel::makeBirthdateRow() {
    // The caller owns the row. Its QPointer to the store turns null if this model, the store's
    // parent, goes first.
    return std::make_unique<BirthdateRowModel>(m_store, m_api, m_clock);
}

std::unique_ptr<PreferredFoodsModel> EditProfileModel::makePreferredFoods() {
    return std::make_unique<PreferredFoodsModel>(m_store, m_api);
}
