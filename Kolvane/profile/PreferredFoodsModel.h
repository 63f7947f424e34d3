#pragma once

#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class APIClient;
class ProfileStore;

// The profile screen's preferred foods: chips that remove, a field that adds,
// and the whole list sent with PUT "/api/user/profile" {"preferredFoods"}
// after every change. A refused save puts the list back as it was before
// the change. The editor follows later changes of the profile's list only
// while it is idle and its field is empty.
class PreferredFoodsModel : public QObject {
    Q_OBJECT

public:
    static constexpr int maxFoods = 20;

    PreferredFoodsModel(ProfileStore* store, APIClient* api, QObject* parent = nullptr);

    const QStringList& foods() const { return m_foods; }
    const QString& draft() const { return m_draft; }
    void setDraft(const QString& draft);
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool canAdd() const { return !m_draft.trimmed().isEmpty(); }
    bool isFull() const { return m_foods.size() >= maxFoods; }

    // The trimmed field as a new food at the end; a food already listed in
    // other capitals only clears the field.
    OwnedTask add();
    // Removes every entry equal to `food` and saves.
    OwnedTask remove(QString food);

signals:
    void changed();
    void draftChanged();

private:
    OwnedTask save(QStringList previous);
    void followStore();

    QPointer<ProfileStore> m_store;
    APIClient* m_api;
    QStringList m_foods;
    QString m_draft;
    bool m_busy = false;
    std::optional<QString> m_errorText;
};
