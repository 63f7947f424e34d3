#pragma once

#include "day/DayCheckupToday.h"
#include "day/DaySlotInstance.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

// The compact row of an answered slot: name, done or skipped, an optional
// detail and a checkup's completion. Stand-in for the day-structure views'
// own row, which replaces it.
class AnsweredSlotRow : public QAbstractButton {
    Q_OBJECT

public:
    struct Fields {
        DaySlotInstance slot;
        std::optional<QString> detail;
        std::optional<DayCheckupCompletion> completion;
        std::function<void()> onTap;
    };

    static QString stateText(const Fields& fields);

    explicit AnsweredSlotRow(Fields fields, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {320, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
};
