#pragma once

#include "ui/PulsePalette.h"

#include <QWidget>

// The small capsule in front of a slot's name that names its type: the type
// upper-cased in 9 px bold monospace, coloured by the type (compared exactly:
// "Meal" is not "meal") on a 14 % wash of the same colour. Hidden from
// assistive technology.
class SlotTypeBadge : public QWidget {
    Q_OBJECT

public:
    struct Display {
        QString text;
        ThemedColor color;
    };
    static Display derive(const QString& slotType);

    explicit SlotTypeBadge(QString slotType, QWidget* parent = nullptr);
    QString slotType() const { return m_slotType; }
    void setSlotType(const QString& slotType);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_slotType;
};
