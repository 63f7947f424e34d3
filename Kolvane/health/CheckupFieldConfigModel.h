#pragma once

#include "day/DayCheckupFieldDefs.h"
#include "day/TrainingTypeItem.h"
#include "platform/OwnedTask.h"

#include <QObject>

#include <functional>
#include <optional>

class APIClient;
class Clock;
class DayStateStore;

// The checkup field editor: an editable copy of the day's fields whose order
// and slots "Save fields" sends together, with every field; training links
// are saved one at a time and never enable "Save fields". GUI thread only.
class CheckupFieldConfigModel : public QObject {
    Q_OBJECT

public:
    struct Draft {
        QString key;
        QString label;
        bool required = false;
        DayCheckupSlot slot = DayCheckupSlot::morning;
        QStringList trainingTypeIds;
        std::optional<QString> trainingCategory;
        // The backend's suggested link, offered while the field has none.
        std::optional<DayCheckupTrainingLink> suggestion;
        friend bool operator==(const Draft&, const Draft&) = default;
    };

    // `clock` is required: it names the day to reload when none is loaded.
    CheckupFieldConfigModel(APIClient* api, const Clock* clock, DayStateStore* dayState,
                            std::function<void()> onSaved, std::function<void()> dismiss,
                            QObject* parent = nullptr);

    // Seeds the copy from the day, the first time only, and loads the
    // training catalogue while the fields come from the spreadsheet and none
    // is loaded yet.
    void appear();
    const QList<Draft>& draft() const { return m_draft; }
    // Key and slot differ somewhere, position by position.
    bool hasChanges() const;
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    // The catalogue the rows' training links choose from; empty (no link
    // controls) unless the day's fields come from the spreadsheet.
    QList<TrainingTypeItem> rowTrainingTypes() const;

    void move(const QList<int>& offsets, int destination);
    void setSlot(int row, DayCheckupSlot slot);
    OwnedTask saveFields();
    // Saves one field's link at once; it never enables "Save fields".
    OwnedTask saveTrainingLink(QString key, QStringList typeIds, std::optional<QString> category);

signals:
    void draftChanged();
    void stateChanged(); // busy, errorText or hasChanges
    void trainingTypesChanged();
    // "Save fields" succeeded, after onSaved and dismiss ran.
    void fieldsSaved();

private:
    bool fromSheet() const;
    OwnedTask loadTrainingTypesIfNeeded();
    void reloadDay();

    APIClient* m_api;
    const Clock* m_clock;
    DayStateStore* m_dayState;
    std::function<void()> m_onSaved;
    std::function<void()> m_dismiss;
    QList<Draft> m_seed;
    QList<Draft> m_draft;
    bool m_seeded = false;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    QList<TrainingTypeItem> m_trainingTypes;
    bool m_loadingTypes = false;
};
