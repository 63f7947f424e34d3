#pragma once

#include "ui/PulsePalette.h"

#include <QWidget>

// A bundled symbol sized for text of `pointSize` points, in a shared colour.
class ToolCardIcon : public QWidget {
    Q_OBJECT

public:
    ToolCardIcon(const QString& symbol, qreal pointSize, const ThemedColor& color,
                 QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_pointSize;
    ThemedColor m_color;
};
