#pragma once

#include "ui/PulsePalette.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

// A text of a tool card in one font and shared colour that wraps onto at most
// `maxLines` lines (0: as many as it needs) and cuts the last one at its end
// with an ellipsis when the text is longer.
class ToolCardText : public QWidget {
    Q_OBJECT

public:
    ToolCardText(const QFont& font, const ThemedColor& color, int maxLines,
                 QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    ThemedColor color() const { return m_color; }
    void setColor(const ThemedColor& color);
    // Leading (the default) or trailing edge of the widget.
    void setAlignment(Qt::Alignment alignment);
    // Where the last allowed line is cut (its end by default).
    void setElideMode(Qt::TextElideMode mode);

    // The lines as drawn in `width`.
    QStringList shownLines(qreal width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    ThemedColor m_color;
    int m_maxLines;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};
