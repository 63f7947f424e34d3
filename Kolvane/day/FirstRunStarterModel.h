#pragma once

#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DayStructureStore;

// The panel of the "My day" editor while the structure is empty: set up from
// the plan (handed to the presenter), or start with a typical day through the
// store, or build manually.
class FirstRunStarterModel : public QObject {
    Q_OBJECT

public:
    struct Form {
        bool planForm = false;
        QString title;
        QString text;
        QString primary;
        QString secondary;
    };

    FirstRunStarterModel(DayStructureStore* store, std::function<void()> onBuildManually,
                         bool hasPlan, std::function<void()> onSetupFromPlan,
                         QObject* parent = nullptr);

    static Form form(bool hasPlan, bool hasSetupFromPlan);
    Form form() const { return form(m_hasPlan, bool(m_onSetupFromPlan)); }
    bool busy() const { return m_busy; }

    // "Set up from my plan" or "Start with a typical day".
    OwnedTask primary();
    void buildManually();

signals:
    void changed();

private:
    QPointer<DayStructureStore> m_store;
    std::function<void()> m_onBuildManually;
    bool m_hasPlan;
    std::function<void()> m_onSetupFromPlan;
    bool m_busy = false;
};
