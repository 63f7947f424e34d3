#pragma once

#include "day/DayCheckupToday.h"
#include "day/DaySlotInstance.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>

#include <optional>

// The one-line row of a slot the user already answered (done or skipped): a
// status mark, the name, a short trailing text and a chevron. The whole row
// asks its owner to open the slot again.
class AnsweredSlotRow : public QAbstractButton {
    Q_OBJECT

public:
    struct Fields {
        DaySlotInstance slot;
        std::optional<QString> detail;
        std::optional<DayCheckupCompletion> completion;
    };

    enum class Mark {
        none,    // skipped: an empty space of the mark's size
        partial, // a half-filled circle in the warn colour
        check    // a check mark in the good colour
    };

    struct Display {
        Mark mark = Mark::check;
        QString name;
        ThemedColor nameColor;
        bool struckThrough = false;
        std::optional<QString> trailing; // nothing when absent or empty
        ThemedColor trailingColor;
        QString accessibleName;
        QString accessibleHint;
    };

    // "2 of 3" for a partial checkup, else the detail.
    static std::optional<QString> trailingText(const Fields& fields);
    static Display derive(const Fields& fields);

    explicit AnsweredSlotRow(Fields fields, QWidget* parent = nullptr);
    const Display& display() const { return m_display; }
    QSize sizeHint() const override { return {320, 52}; }
    QSize minimumSizeHint() const override { return {120, 52}; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
    Display m_display;
};
