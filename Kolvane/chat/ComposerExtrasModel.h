#pragma once

#include "day/DayGap.h"
#include "day/DayState.h"
#include "day/RelativeDayFormat.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class ChatScreenHost;
class ChatScreenModel;
class Clock;
class DayStateStore;

// The two extras between the reply pill and the composer: the chips of the
// day's open gaps (a tap puts the gap's prompt into the draft) and, on a
// standalone screen, the repeat-tomorrow card of a settled today. Both show
// only while the day store holds the day the app shows.
class ComposerExtrasModel : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        bool isStandalone = false;
        std::optional<DayState> state;
        std::optional<QString> loadedDate;
        QString currentDate;
        bool hasMessages = false;
        QDateTime localNow;
    };

    struct Display {
        QList<DayGap> chips;
        // The shown day's relation to today when the chips were built; a tap
        // keeps it even if midnight passes before the tap.
        RelativeDay relation = RelativeDay::today;
        bool repeatCardShown = false;
        friend bool operator==(const Display&, const Display&) = default;
    };

    static Display derive(const Inputs& inputs);

    ComposerExtrasModel(ChatScreenModel* screen, ChatScreenHost* host, DayStateStore* dayState,
                        const Clock* clock, QObject* parent = nullptr);
    // Over the screen's own host, day store and clock.
    explicit ComposerExtrasModel(ChatScreenModel& screen, QObject* parent = nullptr);

    Inputs inputs() const;
    Display display() const { return derive(inputs()); }
    QString currentDate() const;

    // A chip was tapped: the gap's prompt for the captured day and the meal
    // period of the hour of the tap goes into the draft.
    void tapGap(DayGap gap, RelativeDay relation);
    // The repeat card's "Plan tomorrow".
    void planTomorrow();

signals:
    void changed();

private:
    QPointer<ChatScreenModel> m_screen;
    QPointer<ChatScreenHost> m_host;
    QPointer<DayStateStore> m_dayState;
    const Clock* m_clock;
    bool m_hadMessages = false;
};
