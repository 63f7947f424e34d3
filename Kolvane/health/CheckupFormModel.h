#pragma once

#include "day/DayCheckupFieldDefs.h"
#include "day/DayCheckupToday.h"
#include "day/DayTrainingEntry.h"
#include "day/DayWeightSample.h"
#include "day/DelayScheduler.h"
#include "day/TrainingTypeItem.h"
#include "platform/OwnedTask.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class CheckupFieldConfigModel;
class CheckupTrainingLinkedRowModel;
class CheckupTrainingSectionModel;
class Clock;
class DayStateStore;
class TrainingLinkPickerModel;

// The day's checkup form: which fields show for the slot, the text of each
// field, the copying of the day's logged values and weigh-in into the form,
// and the autosave. Every change is saved 0.8 s after the last one; a save
// asked for while one runs (typing, Retry, closing) runs once right after it,
// so no edit is dropped while "Saved" shows. The model outlives its sheet:
// the closing save ends after the sheet is gone (see release()). GUI thread
// only.
class CheckupFormModel : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 autosaveDelayMs = 800;

    enum class AutosaveState {
        idle,
        saving,
        saved,
        failed
    };

    // `clock` is required; without a scheduler the model uses timers of its
    // own. `onSaved` belongs with `dayState` (it reloads that store's day)
    // and is dropped when the store goes.
    CheckupFormModel(APIClient* api, const Clock* clock, DelayScheduler* scheduler,
                     DayStateStore* dayState, QString date, std::optional<QString> slotKey,
                     std::function<void()> onSaved, QObject* parent = nullptr);
    ~CheckupFormModel() override;

    const QString& date() const { return m_date; }
    const std::optional<QString>& slotKey() const { return m_slotKey; }

    // The form's own definition of the weight row.
    static DayCheckupField weightField();
    // The fields shown for `slotKey`, order kept.
    static QList<DayCheckupField> visibleFields(const QList<DayCheckupField>& fields,
                                                const std::optional<QString>& slotKey);
    // A number as the form reads it: spaces and tabs trimmed, "," as ".", the
    // whole text a finite number; anything else is nothing to send.
    static std::optional<double> parseNumber(const QString& text);
    // Whether a weigh-in's `loggedAt` falls on `dayKey`: a time with a zone or
    // offset by its local date, any other text by its prefix.
    static bool loggedOnDay(const QString& loggedAt, const QString& dayKey);

    // Whether the day has field definitions: without them the form is
    // unavailable.
    bool available() const;
    bool fromSheet() const; // the definitions come from the coach's spreadsheet
    // The day's fields shown for the slot, without any "weight" field.
    QList<DayCheckupField> rows() const;
    bool showsWeight() const;
    QSet<QString> linkedFieldKeys() const;
    bool showsTrainingSection() const;
    // A row the default definitions cannot save.
    bool isDisabled(const DayCheckupField& field) const;
    QList<DayTrainingEntry> training() const;
    std::optional<QString> loggedSummary(const DayCheckupField& field) const;
    QList<DayTrainingEntry> linkedTrainingEntries(const QStringList& typeNames,
                                                  const std::optional<QString>& category) const;

    QString value(const QString& key) const { return m_values.value(key); }
    // The rows' binding: a changed text is stored and saved 0.8 s later.
    void setValue(const QString& key, const QString& text);
    bool hasAnyValue() const;
    const std::optional<QString>& weightPlaceholder() const { return m_weightPlaceholder; }
    std::optional<double> scaleFilledKg() const { return m_scaleFilledKg; }

    // Copies the day's logged values and weigh-in into the form, each once.
    void seedFromDay();
    // A scale weigh-in the scale flow has logged itself.
    void applyScaleWeight(double kg);

    AutosaveState autosaveState() const { return m_state; }
    bool isSaving() const { return m_running; }
    bool hasWaitingSave() const { return m_ticket != 0; }
    // No save waits or runs, the training block's included.
    bool isIdle() const;
    void scheduleAutosave();
    // Saves now, or right after the running save.
    void saveAll();
    void retrySave() { saveAll(); }
    // The weight's `loggedAt`: none for today, else the day's local noon in UTC.
    std::optional<QString> weightLoggedAt() const;

    // The catch-up footer: skips a blank form, otherwise saves and completes
    // once the save did not fail (a failed save shows "Not saved" and Retry).
    bool catchUpBusy() const { return m_catchUpBusy; }
    OwnedTask runCatchUpAction(std::function<QCoro::Task<>()> onSkip,
                               std::function<void()> onComplete);

    const QList<TrainingTypeItem>& trainingTypes() const { return m_trainingTypes; }
    OwnedTask loadTrainingTypesIfNeeded();
    OwnedTask saveTrainingLink(QString fieldKey, QStringList typeIds,
                               std::optional<QString> category);
    // The picker of the training that answers the field `fieldKey`, seeded
    // with the field's suggestion; none for a field the form does not have.
    std::unique_ptr<TrainingLinkPickerModel> makeLinkPicker(const QString& fieldKey) const;
    // The field editor over the same day; `dismiss` runs after it saved.
    CheckupFieldConfigModel* makeFieldConfig(std::function<void()> dismiss, QObject* parent);
    // The training block's model, made on first use.
    CheckupTrainingSectionModel* trainingSection();
    // The row of the training-linked field `key`, made on first use and kept
    // while the form lives, so its catalogue and ticks survive a reload.
    CheckupTrainingLinkedRowModel* linkedRow(const QString& key);
    // Reloads the form's day (after training was logged from a row).
    void reloadDay();

    // The sheet appeared: seeds and loads the catalogue.
    void appear();
    // The sheet is closing: cancels the wait and saves once more.
    void close();
    // The sheet is gone: the model deletes itself once nothing waits or runs.
    void release();

signals:
    void autosaveStateChanged();
    void valuesChanged(); // seeding or a scale weigh-in changed texts
    void dayChanged();    // the day's definitions, training or values changed
    void catchUpBusyChanged();
    void saveFinished(); // no save runs any more

private:
    enum class Outcome {
        nothing,
        sent,
        failed
    };

    const std::optional<DayCheckupFieldDefs>& defs() const;
    void onDayChanged();
    void setState(AutosaveState state);
    void cancelWaiting();
    OwnedTask run();
    OwnedTaskOf<Outcome> saveOnce();
    OwnedTaskOf<bool> saveWeight();
    OwnedTaskOf<bool> saveCheckins(QList<DayCheckupField> fields);
    OwnedTaskOf<bool> saveSleep(QList<DayCheckupField> fields);
    void releaseIfIdle();

    std::unique_ptr<DelayScheduler> m_ownScheduler;
    APIClient* m_api;
    const Clock* m_clock;
    DelayScheduler* m_scheduler;
    // The shell's store, gone at sign-out while a closing save may still run.
    QPointer<DayStateStore> m_dayState;
    QString m_date;
    std::optional<QString> m_slotKey;
    std::function<void()> m_onSaved;

    QHash<QString, QString> m_values;
    QSet<QString> m_seededKeys;
    bool m_seededWeight = false;
    std::optional<QString> m_weightPlaceholder;
    std::optional<double> m_scaleFilledKg;
    // The weight the backend holds for this form's day as far as the form
    // knows: a copied weigh-in, a scale weigh-in or the last accepted send.
    std::optional<double> m_acceptedWeight;
    std::optional<DayCheckupToday> m_seenToday;
    std::optional<DayWeightSample> m_seenWeight;

    AutosaveState m_state = AutosaveState::idle;
    DelayScheduler::Ticket m_ticket = 0;
    bool m_running = false;
    bool m_again = false;
    bool m_lastFailed = false;
    bool m_catchUpBusy = false;
    bool m_released = false;
    bool m_appeared = false;
    QList<TrainingTypeItem> m_trainingTypes;
    CheckupTrainingSectionModel* m_trainingSection = nullptr;
    QHash<QString, CheckupTrainingLinkedRowModel*> m_linkedRows;
};
