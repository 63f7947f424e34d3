#pragma once

#include <QWidget>

// What the chat shows in place of a tool card whose call cannot be drawn: a
// small capsule with a fixed text ("Couldn't render totals.").
class ToolCardPill : public QWidget {
    Q_OBJECT

public:
    explicit ToolCardPill(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
