#pragma once

#include "ui/PulsePalette.h"
#include "ui/ShadowStyle.h"

#include <QWidget>

// The app's mark and the assistant's avatar: a white bolt on an accent disc,
// optionally with an accent halo.
class BoltAvatar : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        qreal size = 40;
        qreal iconSize = 22;
        bool glow = false;
    };

    struct Display {
        QSize size;
        ThemedColor circle;
        QString symbol;
        qreal symbolPointSize;
        ThemedColor symbolColor;
        ShadowStyle shadow; // always radius 12; the glow only colours it
    };

    static Display derive(const Fields& fields);

    explicit BoltAvatar(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyDisplay();

    Fields m_fields;
};
