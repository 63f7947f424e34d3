#pragma once

#include "day/DayGap.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class ContextChip;

// A row of small capsule chips, one per open gap of the day, above the chat
// composer. A tap reports the gap and does nothing else; the caller turns it
// into a prompt. Chips are kept by gap, so an update moves, adds or removes
// only what changed, and each chip fades and scales in and out.
class ContextChipStrip : public QWidget {
    Q_OBJECT

public:
    // The palette colours the chips draw with.
    struct Colors {
        QColor icon;    // "PulseBlue"
        QColor text;    // "PulseInk"
        QColor fill;    // "PulseSurface2"
        QColor outline; // "PulseLine"
    };

    explicit ContextChipStrip(QWidget* parent = nullptr);
    ~ContextChipStrip() override;

    QList<DayGap> chips() const { return m_chips; }
    void setChips(const QList<DayGap>& chips);

    void setOnTap(std::function<void(DayGap)> onTap) { m_onTap = std::move(onTap); }

    const Colors& colors() const { return m_colors; }
    void setColors(const Colors& colors);

private:
    void relayout();
    void tapped(DayGap gap);

    QHBoxLayout* m_layout = nullptr;
    QList<DayGap> m_chips;
    QList<ContextChip*> m_views; // in layout order, leaving chips included
    std::function<void(DayGap)> m_onTap;
    Colors m_colors;
};
