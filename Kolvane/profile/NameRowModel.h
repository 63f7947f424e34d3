#pragma once

#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class AuthCoordinator;

// The profile screen's name field: seeded once from the signed-in name, and
// saved through the sign-in coordinator when the field is submitted or loses
// focus. A save that is already running, or a name that is the current one,
// sends nothing, so Return followed by the focus leaving makes one request.
class NameRowModel : public QObject {
    Q_OBJECT

public:
    explicit NameRowModel(AuthCoordinator* auth, QObject* parent = nullptr);

    const QString& draft() const { return m_draft; }
    void setDraft(const QString& draft);
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    // The row came on screen: takes the current name, once per row.
    void seed();
    OwnedTask save();

signals:
    void changed();
    // Only the draft moved (the field need not be rewritten while typing).
    void draftChanged();

private:
    QString currentName() const;

    QPointer<AuthCoordinator> m_auth;
    QString m_draft;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    bool m_seeded = false;
};
