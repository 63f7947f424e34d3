#pragma once

#include "ui/PulsePalette.h"

#include <QWidget>

// A named symbol drawn for text of a given size, in a shared colour.
class CardSymbol : public QWidget {
    Q_OBJECT

public:
    CardSymbol(QString name, qreal pointSize, const ThemedColor& color, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    void setColor(const ThemedColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pointSize;
    ThemedColor m_color;
};

// A short text in capitals in a capsule outlined in its own colour: the
// confidence of a recipe preview.
class OutlinedBadge : public QWidget {
    Q_OBJECT

public:
    OutlinedBadge(const QFont& font, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text, const ThemedColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    QString m_text;
    ThemedColor m_color;
};
