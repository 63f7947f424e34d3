#pragma once

#include "day/DayGap.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

// A full-width line one point high in a shared colour that follows the
// colour scheme.
class HairLine : public QWidget {
    Q_OBJECT

public:
    explicit HairLine(PulseColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PulseColor m_color;
};

// The checklist of a day without a structure: one row per open gap (log your
// weight, breakfast, plan the day, log training). A tap hands the gap to the
// owner, which prepares the matching chat message.
class BlankDayChecklistCard : public QWidget {
    Q_OBJECT

public:
    struct Row {
        DayGap gap;
        QString symbol;
        QString label;
        ThemedColor symbolColor;
        ThemedColor labelColor;
    };
    struct Display {
        QString header; // "START YOUR DAY" or "PLAN AHEAD"
        QList<Row> rows;
        int dividers = 0;
    };

    static Display derive(const QList<DayGap>& gaps, bool isFutureDay);

    BlankDayChecklistCard(QList<DayGap> gaps, bool isFutureDay, QWidget* parent = nullptr);

    const Display& display() const { return m_display; }
    QList<QAbstractButton*> rows() const { return m_rows; }

signals:
    void gapTapped(DayGap gap);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Display m_display;
    QList<QAbstractButton*> m_rows;
};
