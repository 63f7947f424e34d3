#pragma once

#include "day/DaySlotInstance.h"

#include <QWidget>

#include <optional>

// The two accents of slot cards.
enum class SlotAccent {
    blue,
    green
};

// The eyebrow of an up-next card: "UP NEXT · MEAL · 12:30" in the accent.
// Hidden from assistive technology.
class UpNextEyebrow : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        DaySlotType slotType = DaySlotType::unknown;
        std::optional<QString> time;
        SlotAccent accent = SlotAccent::blue;
    };

    static QString text(const Fields& fields);

    explicit UpNextEyebrow(Fields fields, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Never squeezed out of its card: a tip points at it.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
};
