#pragma once

#include <QWidget>

// The circle in front of a plan entry: a filled check when it was eaten, an
// empty ring while it is only planned. Hidden from assistive technology.
class PlanEntryMark : public QWidget {
    Q_OBJECT

public:
    explicit PlanEntryMark(bool verified, QWidget* parent = nullptr);
    bool verified() const { return m_verified; }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_verified;
};
