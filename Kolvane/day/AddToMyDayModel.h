#pragma once

#include "day/ProposedSlot.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>

class APIClient;
class DayStructureStore;
class TrainingTypesStore;

// The "Add to my day" sheet: one new slot (a meal, a training session or a
// checkup) with a name and, if wanted, a usual time. With `onAddDraft` it only
// hands a draft to its presenter; otherwise it saves through `store` and
// closes when the store reports no error. The training chips add the user's
// own types once the catalogue has loaded.
class AddToMyDayModel : public QObject {
    Q_OBJECT

public:
    // A model with a training catalogue of its own over `api`, which it owns.
    static std::unique_ptr<AddToMyDayModel>
    make(APIClient* api, DayStructureStore* store, std::function<void()> onAdded,
         std::function<void(const ProposedSlot&)> onAddDraft);

    AddToMyDayModel(DayStructureStore* store, std::function<void()> onAdded,
                    std::function<void(const ProposedSlot&)> onAddDraft,
                    TrainingTypesStore* trainingTypes, QObject* parent = nullptr);

    static const QStringList& mealNameSuggestions();
    static const QStringList& checkupNameSuggestions();
    static const QStringList& trainingNameSuggestions();
    // The first spelling of each name, compared trimmed and lower-cased;
    // blank names are dropped.
    static QStringList dedupedSuggestions(const QStringList& names);
    static QString hourMinuteString(const QTime& time);

    const QString& type() const { return m_type; }
    const QString& name() const { return m_name; }
    bool setTime() const { return m_setTime; }
    const QTime& time() const { return m_time; }
    bool busy() const { return m_busy; }

    void setType(const QString& type);
    void setName(const QString& name);
    void setSetTime(bool on);
    void setUsualTime(const QTime& time);

    QStringList nameSuggestions() const;
    // A name that is not blank (spaces, tabs and line breaks do not count).
    bool canAdd() const;

    // The sheet has appeared: loads the catalogue once.
    void appeared();
    OwnedTask add();

signals:
    void changed();
    // The sheet should close (after an add).
    void dismissRequested();

private:
    QPointer<DayStructureStore> m_store;
    std::function<void()> m_onAdded;
    std::function<void(const ProposedSlot&)> m_onAddDraft;
    TrainingTypesStore* m_trainingTypes;
    QString m_type = QStringLiteral("meal");
    QString m_name;
    bool m_setTime = false;
    QTime m_time{8, 0};
    bool m_busy = false;
};
