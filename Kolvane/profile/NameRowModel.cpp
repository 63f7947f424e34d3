/*
 * Backs a name field with a draft that is compared, trimmed, with the name in force before it is
 * saved. That name is read from the coordinator each time and not stored here, and it reads as
 * empty once the coordinator is gone. Text changes go out through draftChanged, the busy flag and
 * the error through changed.
 */
#include "profile/NameRowModel.h"

#include "auth/AuthCoordinator.h"
#include "platform/Haptics.h"

NameRowModel::NameRowModel(AuthCoordinator* auth, QObject* parent)
    : QObject(parent)
    , m_auth(auth) {}

QString NameRowModel::currentName() const {
    return m_auth ? m_auth->userName().value_or(QString()) : QString();
}

void NameRowModel::setDraft(const QString& draft) {
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

void NameRowModel::seed() {
    if (m_seeded)
        return;
    // Showing the row again must not overwrite what the user has typed since.
    m_seeded = true;
    setDraft(currentName());
    emit changed();
}

OwnedTask NameRowModel::save() {
    const QString candidate = m_draft.trimmed();
    if (candidate.isEmpty()) {
        m_errorText = tr("Name can't be empty.");
        setDraft(currentName());
        emit changed();
        co_return;
    }
    if (candidate == currentName() || m_busy || !m_auth)
        co_return;
    m_busy = true;
    m_errorText.reset();
    emit changed();
    bool saved = false;
    try {
        // The coordinator finishes the update even when the row goes first.
        co_await m_auth->updateName(candidate);
        saved = true;
    } catch (const std::exception&) {
        m_errorText = tr("Couldn't update your name. Try again.");
    }
    if (saved)
        Haptics::impact(HapticImpactStyle::light);
    m_busy = false;
    emit changed();
}
