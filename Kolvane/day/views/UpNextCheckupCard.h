#pragma once

#include "day/DayCheckupFieldDefs.h"
#include "day/DayCheckupToday.h"
#include "day/SlotSkip.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class SlotSkipButton;

// The up-next card of the active checkup: what the checkup asks, how much of
// today's checkup for the slot is filled in, one button that opens the form
// ("Start", "Add missing info" or "Update"), and "Skip today" while nothing
// is filled in. It keeps no state and sends nothing itself.
class UpNextCheckupCard : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        DaySlotInstance slot;
        std::optional<DayCheckupFieldSource> source;
        DayCheckupCompletion completion;
        QList<DayAvailableTargetType> availableTargetTypes;
        std::optional<DayActiveTargetType> activeTargetType;
        QString date;
    };

    struct Display {
        QString subtitle;
        std::optional<QString> progress; // "2 of 5 filled in", "All filled in"
        bool progressComplete = false;   // the progress line is green, else amber
        QString buttonLabel;
        bool showsSkip = false;
    };
    static Display derive(const Fields& fields);

    // `skip` is the "Skip today" control's model, placed while the card
    // offers it (derive().showsSkip); none: no skip control.
    UpNextCheckupCard(Fields fields, std::unique_ptr<SlotSkipButtonModel> skip,
                      QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    QAbstractButton* startButton() const { return m_start; }
    SlotSkipButton* skipButton() const { return m_skip; }

signals:
    // The user tapped the button that opens the form.
    void startRequested();

private:
    Fields m_fields;
    QAbstractButton* m_start;
    SlotSkipButton* m_skip = nullptr;
};
