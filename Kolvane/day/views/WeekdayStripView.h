#pragma once

#include "day/DayStructureSlot.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

// The seven day buttons of the "My day" editor. A dot under a day tells that
// a slot has an override for it. It keeps no state: the selection is the
// editor's, written through `selected()`.
class WeekdayStripView : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QList<DayStructureSlot> slotList;
        std::optional<QString> selected;
        QStringList days;
    };

    explicit WeekdayStripView(Fields fields, QWidget* parent = nullptr);

    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }
    QPushButton* button(const QString& day) const;

signals:
    // A day was tapped: the new selection (none: the tap cleared it).
    void selected(const std::optional<QString>& day);

private:
    void rebuild();
    void tap(const QString& day);

    Fields m_fields;
    QList<QPushButton*> m_buttons;
};
