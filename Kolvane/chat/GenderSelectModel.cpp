/*
 * Maps the gender choices to labels, wire values and the day's gender, and saves a tapped choice
 * optimistically. A save marks the row and updates the day store first, then sends the request,
 * and puts both back if it fails. Seeding reads the choice from the day store, so it should come
 * before the first tap; until then the selection is the default.
 */
#include "chat/GenderSelectModel.h"

#include "day/DayStateStore.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/AccountEndpoints.h"
#include "platform/Haptics.h"

QList<GenderChoice> GenderSelectModel::allCases() {
    return {GenderChoice::male, GenderChoice::female, GenderChoice::preferNotToSay};
}

QString GenderSelectModel::label(GenderChoice choice) {
    switch (choice) {
    case GenderChoice::male:
        return tr("Male");
    case GenderChoice::female:
        return tr("Female");
    case GenderChoice::preferNotToSay:
        break;
    }
    return tr("Prefer not to say");
}

QString GenderSelectModel::wireValue(GenderChoice choice) {
    switch (choice) {
    case GenderChoice::male:
        return QStringLiteral("male");
    case GenderChoice::female:
        return QStringLiteral("female");
    case GenderChoice::preferNotToSay:
        break;
    }
    return QStringLiteral("prefer_not_to_say");
}

// No gender stands for "prefer not to say", and choice() maps it back the same way.
std::optional<DayGender> GenderSelectModel::dayGender(GenderChoice choice) {
    switch (choice) {
    case GenderChoice::male:
        return DayGender::male;
    case GenderChoice::female:
        return DayGender::female;
    case GenderChoice::preferNotToSay:
        break;
    }
    return std::nullopt;
}

GenderChoice GenderSelectModel::choice(std::optional<DayGender> gender) {
    if (!gender)
        return GenderChoice::preferNotToSay;
    return *gender == DayGender::female ? GenderChoice::female : GenderChoice::male;
}

GenderSelectModel::GenderSelectModel(DayStateStore* dayState, APIClient* api,
                                     std::function<void()> onSaved, QObject* parent)
    : QObject(parent)
    , m_dayState(dayState)
    , m_api(api)
    , m_onSaved(std::move(onSaved)) {}

void GenderSelectModel::seed() {
    // Without a store or a loaded state, the sheet marks "prefer not to say".
    const bool hasState = m_dayState && m_dayState->state();
    m_selection = choice(hasState ? m_dayState->state()->gender : std::nullopt);
    emit changed();
}

QCoro::Task<> GenderSelectModel::save(GenderChoice tapped) {
    // One save runs at a time, so the choice remembered for the rollback is never one that another
    // running save might still undo.
    if (tapped == m_selection || m_busy)
        co_return;
    const GenderChoice previous = m_selection;
    m_selection = tapped;
    if (m_dayState)
        m_dayState->setGender(dayGender(tapped));
    m_busy = true;
    m_errorText.reset();
    emit changed();

    // The save finishes even when the sheet goes first; only what is still
    // there is touched afterwards.
    QPointer<GenderSelectModel> self(this);
    // Copied before the await because members can't be reached once the model is gone.
    QPointer<DayStateStore> dayState = m_dayState;
    const std::function<void()> onSaved = m_onSaved;
    std::optional<QString> failure;
    try {
        auto endpoint = Endpoints::setUserProfile(wireValue(tapped));
        co_await m_api->request(std::move(endpoint));
    } catch (const APIError& error) {
        // Only a server answer of 400 gets the text without the connection hint; a 500, like any
        // other failure, gets the longer one.
        failure = error.kind() == APIError::Case::server && error.status() == 400
                      ? tr("Could not update. Please try again.")
                      : tr("Could not save. Check your connection and try again.");
    } catch (const std::exception&) {
        failure = tr("Could not save. Check your connection and try again.");
    }
    if (!failure) {
        Haptics::impact(HapticImpactStyle::light);
        // Runs from the local copy, even if the model has gone; the model is checked afterwards,
        // since the callback may itself remove it.
        if (onSaved)
            onSaved();
        if (self) {
            self->m_busy = false;
            emit self->changed();
        }
        co_return;
    }
    // The store is rolled back separately from the model, so a closed sheet doesn't leave the
    // unsaved choice in the day state.
    if (dayState)
        dayState->setGender(dayGender(previous));
    if (self) {
        self->m_selection = previous;
        self->m_errorText = failure;
        self->m_busy = false;
        emit self->changed();
    }
}
