#pragma once

#include "day/MealEntryEndpoints.h"
#include "platform/OwnedTask.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class APIClient;

// The "Add a food" row of one meal of one day, without its widget: it sends
// the foods the manual-add sheet hands over as one add-meal-entries request
// and tells its owner when they were added. It lives as long as the app's
// food screens, not as long as a card, so that a card rebuilt while a request
// runs still shows how it ended. A failed add keeps its entries so that the
// user can send them again.
class InlineAddFoodRowModel : public QObject {
    Q_OBJECT

public:
    static inline const QString addFailed = QStringLiteral("Could not add these foods. Try again.");

    InlineAddFoodRowModel(APIClient* api, QString date, QString mealType,
                          QObject* parent = nullptr);

    const QString& date() const { return m_date; }
    const QString& mealType() const { return m_mealType; }
    bool busy() const { return m_busy; }
    // The entries of the last add that failed; empty when none did.
    std::optional<QString> errorText() const;

    // The sheet opens: a failure shown so far is dropped.
    void sheetOpened();
    // Adds the entries in one request; `onCommitted` runs once after a
    // success. Nothing for an empty list or while an add runs.
    OwnedTask submit(QList<AddMealEntryInput> entries, std::function<void()> onCommitted);
    // Sends the entries of the failed add again.
    OwnedTask retry(std::function<void()> onCommitted);

signals:
    void changed();

private:
    QPointer<APIClient> m_api;
    QString m_date;
    QString m_mealType;
    bool m_busy = false;
    QList<AddMealEntryInput> m_failed;
};
