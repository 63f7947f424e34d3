#pragma once

#include "day/DaySlotInstance.h"

#include <QAbstractButton>

#include <optional>

// The row of a slot that is neither active nor answered: its name, the
// planned kcal of a meal, its usual time and a chevron.
class LaterSlotRow : public QAbstractButton {
    Q_OBJECT

public:
    struct Fields {
        DaySlotInstance slot;
        std::optional<qint64> mealKcal;
    };
    struct Display {
        QString name;
        std::optional<QString> kcal; // "640 kcal"
        std::optional<QString> time;
        QString accessibleName; // "Dinner, 640 kcal at 19:30"
        QString accessibleDescription;
    };

    static Display derive(const Fields& fields);

    explicit LaterSlotRow(Fields fields, QWidget* parent = nullptr);
    Display display() const { return derive(m_fields); }
    QSize sizeHint() const override { return {320, 52}; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
};
