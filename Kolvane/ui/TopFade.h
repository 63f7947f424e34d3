#pragma once

#include <QWidget>

// The screen's background fading out downwards, laid over the top edge of
// scrolling content so that what scrolls under the edge blends into the
// background. It takes no input.
class TopFade : public QWidget {
public:
    explicit TopFade(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
