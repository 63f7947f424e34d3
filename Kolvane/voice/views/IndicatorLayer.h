#pragma once

#include <QWidget>

// A layer over the whole window that shows one floating control and lets
// every click elsewhere through: only the control's own area takes input.
class IndicatorLayer : public QWidget {
    Q_OBJECT

public:
    enum class Placement {
        topCenter,    // 4 points from the top
        bottomLeading // 16 from the leading edge, 24 from the bottom
    };

    IndicatorLayer(QWidget* control, Placement placement, QWidget* parent = nullptr);
    QWidget* control() const { return m_control; }
    // Shows or hides the layer with its control.
    void setShown(bool shown);
    void place();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_control;
    Placement m_placement;
};
