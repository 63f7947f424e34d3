#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// A funnel screen whose column scrolls under a bar of actions pinned to the
// bottom edge. The bar lies on a gradient of the screen background (clear at
// the top, 85 % halfway, solid at the bottom), so the column fades out
// beneath it, and the column keeps room at its end to scroll clear of it.
class FunnelScrollScreen : public QWidget {
    Q_OBJECT

public:
    explicit FunnelScrollScreen(QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }
    // The scrolling column and the pinned bar's column (16 points in from
    // the sides and the bottom).
    QVBoxLayout* column() const { return m_column; }
    QVBoxLayout* bar() const { return m_barLayout; }
    QWidget* barWidget() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBar();

    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QWidget* m_bar;
    QVBoxLayout* m_barLayout;
    int m_barHeight = -1;
};
