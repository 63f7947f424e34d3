#pragma once

#include "day/DaySlotInstance.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QFont>

// The header of the queue's active slot: its name, its usual time and a
// chevron that points down while the card is open, right while it is folded
// or when the tap opens a separate screen (a checkup).
class ActiveSlotHeader : public QAbstractButton {
    Q_OBJECT

public:
    struct Fields {
        DaySlotInstance slot;
        bool expanded = false;
        bool opensModal = false;
    };
    struct Display {
        QString name;
        QFont nameFont;
        ThemedColor nameColor;
        std::optional<QString> time;
        bool chevronRight = false; // the symbol "chevron.right" rather than "chevron.down"
        qreal chevronDegrees = 0;  // -90: turned to point right
        QString accessibleName;
        QString accessibleDescription;
    };

    static Display derive(const Fields& fields);

    explicit ActiveSlotHeader(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    Display display() const { return derive(m_fields); }
    QSize sizeHint() const override { return {320, 52}; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
};
