#pragma once

#include <QWidget>

// The bar above the composer while the microphone cannot be used: a muted
// microphone, "Microphone access needed for voice logging." and a chevron.
// A tap anywhere emits `tapped`. The desktop has no settings page that grants
// the microphone, so the screen reads it again instead.
class MicPermissionDeniedBar : public QWidget {
    Q_OBJECT

public:
    explicit MicPermissionDeniedBar(QWidget* parent = nullptr);

    static QString text();
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
