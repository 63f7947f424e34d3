#pragma once

#include "day/DaySlotInstance.h"
#include "day/DayTrainingEntry.h"
#include "day/DayTrainingSuggestion.h"
#include "day/TrainingTypeItem.h"
#include "net/LoggingEndpoints.h"
#include "platform/OwnedTask.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class Clock;

// The up-next card of a training slot, without widgets: the training the day
// suggests under the slot's focus, the types chosen for logging with their
// minutes, logging them (with an undo), and changing the slot's usual time or
// training focus on the backend.
class UpNextTrainingModel : public QObject {
    Q_OBJECT

public:
    using Undo = std::function<QCoro::Task<>()>;

    // The chips put together and not logged yet. The card is built again
    // whenever its slot changes (a new usual time, a new focus); its owner
    // keeps this for the slot, so that the new card goes on from it
    // (carryOn).
    struct Choice {
        bool seeded = false;
        QList<TrainingTypeItem> allTypes;
        QSet<QString> selectedIds;
        QHash<QString, QString> durationTexts;
    };

    struct Inputs {
        DaySlotInstance slot;
        std::optional<DayTrainingSuggestion> trainingSuggestion;
        QList<DayTrainingEntry> loggedTraining;
        QString date; // day key of the viewed day
        std::function<void(const QString&, Undo)> onAnswered;
        std::function<void()> onSlotChanged;
    };

    struct EffectiveSuggestion {
        QString typeId;
        QString name;
        double score = 0;
        QString reason;
        friend bool operator==(const EffectiveSuggestion&, const EffectiveSuggestion&) = default;
    };

    // What the card shows besides its controls.
    struct Display {
        std::optional<QString> suggestionLine; // the suggestion, or the hint without types
        QString focusText;                     // "Focus: <label>"
        std::optional<QString> timeText;       // "Usually at <time>"
        bool showsSkip = false;
        bool doneEnabled = false;
    };

    // `clock` is required.
    UpNextTrainingModel(Inputs inputs, APIClient* api, const Clock* clock,
                        QObject* parent = nullptr);

    // Derived values, as pure functions of the inputs and the known types.
    static std::optional<EffectiveSuggestion>
    effectiveSuggestion(const DaySlotInstance& slot,
                        const std::optional<DayTrainingSuggestion>& suggestion,
                        const QList<TrainingTypeItem>& allTypes);
    static QString focusLabel(const DaySlotInstance& slot,
                              const std::optional<EffectiveSuggestion>& effective);
    static QString suggestionText(const EffectiveSuggestion& suggestion);
    // "H:m" as today at that time; none for any other shape or a time that
    // does not exist.
    static std::optional<QDateTime> slotTimeDate(const QString& text, const QDate& today);
    // Typed minutes: an optional sign and ASCII digits only. A negative count
    // is not a duration, so it is left out like any other unreadable text.
    static std::optional<qint64> minutesOf(const QString& text);
    static TrainingSessionInput sessionInput(const TrainingTypeItem& type,
                                             const QHash<QString, QString>& durationTexts);
    // The picker's rows: which one is the slot's focus now.
    static bool isAllTrainingCurrent(const DaySlotInstance& slot);
    static bool isCategoryCurrent(const DaySlotInstance& slot, const QString& category);
    static bool isTypeCurrent(const DaySlotInstance& slot, const QString& typeId);
    // The undo handed on after a log: deletes those sessions; nothing for no
    // ids. Holds what it needs by value.
    static Undo undoLoggedTraining(APIClient* api, QStringList ids);

    const Inputs& inputs() const { return m_inputs; }
    std::optional<EffectiveSuggestion> effectiveSuggestion() const;
    QString focusLabel() const;
    Display display() const;
    // The focus category the type list is narrowed to, if any.
    std::optional<QString> restrictToCategory() const;

    const QList<TrainingTypeItem>& allTypes() const { return m_allTypes; }
    const QStringList& categories() const { return m_categories; }
    const QSet<QString>& selectedIds() const { return m_selectedIds; }
    QList<TrainingTypeItem> selectedTypes() const;
    // The chosen types that are not logged yet: what "Done" sends. The chips
    // of a done slot start from what is logged, and a training is logged once.
    QList<TrainingTypeItem> typesToLog() const;
    QString durationText(const QString& typeId) const { return m_durationTexts.value(typeId); }
    bool showTypeList() const { return m_showTypeList; }
    bool didInit() const { return m_didInit; }
    bool inFlight() const { return m_inFlight; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool showTimeEditor() const { return m_showTimeEditor; }
    const QDateTime& editTime() const { return m_editTime; }
    // The clock's time, in local time.
    QDateTime now() const;
    bool timeBusy() const { return m_timeBusy; }
    const std::optional<QString>& timeErrorText() const { return m_timeErrorText; }
    bool showBindingEditor() const { return m_showBindingEditor; }
    bool bindingBusy() const { return m_bindingBusy; }
    const std::optional<QString>& bindingErrorText() const { return m_bindingErrorText; }

    // Goes on from the owner's choice for this slot when it holds one, and
    // keeps it up to date from here on. Before the card comes on screen.
    void carryOn(std::shared_ptr<Choice> choice);

    void setSelectedIds(const QSet<QString>& ids);
    void setDurationText(const QString& typeId, const QString& text);
    void removeSelectedType(const QString& typeId);
    void addListedType(const TrainingTypeItem& item);
    void openTypeList();
    void closeTypeList();
    void openTimeEditor();
    void closeTimeEditor();
    void setEditTime(const QDateTime& time);
    void openBindingEditor();
    // Cancel: nothing while a change is being sent.
    void closeBindingEditor();
    // The sheet went away (closed by its window): a change still under way
    // finishes without it.
    void bindingEditorDismissed();

    // Each time the card comes on screen: seeds the choice the first time,
    // then loads the catalogue.
    OwnedTask seedSelection();
    OwnedTask loadTrainingTypes();
    OwnedTask logTraining();
    OwnedTask saveTime();
    OwnedTask saveTrainingBinding(std::optional<QString> category, std::optional<QString> typeId);

    static QString saveFailureText();

signals:
    void changed();

private:
    // Sends one change of the slot: true when the backend took it; `what`
    // names the change in the log when it could not be sent.
    QCoro::Task<bool> sendSlotChange(struct UpdateDaySlotBody body, const char* what);
    // After a change was taken: a tap, then the owner reloads.
    void slotChanged();
    // Keeps the choice with the owner's copy.
    void remember();

    Inputs m_inputs;
    std::shared_ptr<Choice> m_choice;
    APIClient* m_api;
    const Clock* m_clock;
    QList<TrainingTypeItem> m_allTypes;
    QStringList m_categories;
    QSet<QString> m_selectedIds;
    QHash<QString, QString> m_durationTexts;
    bool m_showTypeList = false;
    bool m_didInit = false;
    bool m_inFlight = false;
    std::optional<QString> m_errorText;
    bool m_showTimeEditor = false;
    QDateTime m_editTime;
    bool m_timeBusy = false;
    std::optional<QString> m_timeErrorText;
    bool m_showBindingEditor = false;
    bool m_bindingBusy = false;
    std::optional<QString> m_bindingErrorText;
};
