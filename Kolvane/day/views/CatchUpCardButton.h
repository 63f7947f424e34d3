#pragma once

#include "ui/PulsePalette.h"

#include <QAbstractButton>

class ActivitySpinner;

// The three button looks of the catch-up cards, drawn by the cards: primary
// (52 high, filled, white heavy title or a white spinner while busy),
// secondary (46 high, outlined) and the plain "Skip" text (38 high).
class CatchUpCardButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look {
        primary,
        secondary,
        skip
    };

    CatchUpCardButton(Look look, const QString& title, QWidget* parent = nullptr,
                      ThemedColor fill = PulseColor::PulseBlue);

    Look look() const { return m_look; }
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    // The fill's opacity (the training card dims "Done" with nothing chosen).
    void setFillOpacity(qreal opacity);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Look m_look;
    ThemedColor m_fill;
    qreal m_fillOpacity = 1;
    bool m_busy = false;
    ActivitySpinner* m_spinner = nullptr;
};
