#pragma once

#include "day/DayGap.h"

#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class ContextChip;

// A row of small capsule chips, one per open gap of the day, above the chat
// composer. A tap reports the gap and does nothing else; the caller turns it
// into a prompt. Chips are kept by gap, so an update moves, adds or removes
// only what changed, and each chip fades and scales in and out (at once when
// motion is reduced). Chips draw with the shared palette and follow its scheme.
class ContextChipStrip : public QWidget {
    Q_OBJECT

public:
    explicit ContextChipStrip(QWidget* parent = nullptr);
    ~ContextChipStrip() override;

    QList<DayGap> chips() const { return m_chips; }
    void setChips(const QList<DayGap>& chips);

signals:
    void chipTapped(DayGap gap);

private:
    void relayout();
    void tapped(DayGap gap);

    QHBoxLayout* m_layout = nullptr;
    QList<DayGap> m_chips;
    QList<ContextChip*> m_views; // in layout order, leaving chips included
};
