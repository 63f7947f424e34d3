#pragma once

#include "day/CatchUpCardSupport.h"
#include "day/DaySlotInstance.h"
#include "day/DayTrainingSuggestion.h"
#include "day/TrainingTypeItem.h"
#include "net/LoggingEndpoints.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

class APIClient;
class Clock;

// The catch-up card of an unanswered training slot: the chosen training
// types (the day's suggestion chosen in advance), minutes for the types that
// take them, "Done" logging one session per chosen type (with an undo that
// deletes them) and "Skip". Like the meal card, a request outlives the card.
class CatchUpTrainingCardModel : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        DaySlotInstance slot;
        std::optional<DayTrainingSuggestion> trainingSuggestion;
        QString date;
        std::function<void(const QString&, CatchUpCards::Undo)> onAnswered;
        std::function<void()> onSettled;
    };

    static bool takesMinutes(const TrainingTypeItem& type);
    // A whole number of minutes: an optional sign and ASCII digits, nothing
    // else, within 64 bits; otherwise none. Not trimmed; 0 counts, a
    // negative number gives none.
    static std::optional<qint64> parseMinutes(const QString& text);
    static TrainingSessionInput sessionInput(const TrainingTypeItem& type,
                                             const QHash<QString, QString>& durationTexts);

    // `clock` is required.
    CatchUpTrainingCardModel(APIClient* api, const Clock* clock, Inputs inputs,
                             QObject* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    // The clock's time, which the type list's "last logged" labels count from.
    QDateTime now() const;
    const QList<TrainingTypeItem>& allTypes() const { return m_allTypes; }
    const QSet<QString>& selectedIds() const { return m_selectedIds; }
    // The chosen types in catalogue order.
    QList<TrainingTypeItem> selectedTypes() const;
    const QHash<QString, QString>& durationTexts() const { return m_durationTexts; }
    bool showTypeList() const { return m_showTypeList; }
    bool inFlight() const { return m_inFlight; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool canSubmit() const { return !m_selectedIds.isEmpty() && !m_inFlight; }

    // The card came on show: applies the suggestion once, then fetches the
    // catalogue (every showing).
    void loadTypes();
    void setSelectedIds(const QSet<QString>& ids);
    void toggleSelected(const QString& typeId);
    void removeSelected(const QString& typeId);
    void setDurationText(const QString& typeId, const QString& text);
    void openTypeList();
    void closeTypeList();
    void acceptAddedType(const TrainingTypeItem& type);
    void submitLog();
    void skipTraining();

signals:
    void changed();

private:
    static QCoro::Task<> runFetch(QPointer<CatchUpTrainingCardModel> card, APIClient* api);
    static QCoro::Task<> runLog(QPointer<CatchUpTrainingCardModel> card, APIClient* api,
                                Inputs inputs, QList<TrainingSessionInput> sessions);
    static QCoro::Task<> runSkip(QPointer<CatchUpTrainingCardModel> card, APIClient* api,
                                 Inputs inputs);
    void begin();
    void finish(bool ok);

    APIClient* m_api;
    const Clock* m_clock;
    Inputs m_inputs;
    QList<TrainingTypeItem> m_allTypes;
    QSet<QString> m_selectedIds;
    QHash<QString, QString> m_durationTexts;
    bool m_showTypeList = false;
    bool m_didInit = false;
    bool m_inFlight = false;
    std::optional<QString> m_errorText;
};
