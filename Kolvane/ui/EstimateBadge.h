#pragma once

#include "ui/PulsePalette.h"

#include <QWidget>

// A small tag of an estimate ("Reviewed estimate", "You stated"): its text
// in capitals, 9-point bold with 0.8 points of tracking, on a capsule tinted
// with the same colour at 14 %.
class EstimateBadge : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString text;
        ThemedColor color;
    };

    static QFont textFont();

    explicit EstimateBadge(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    // What the badge shows: the text in capitals.
    QString shownText() const { return m_fields.text.toUpper(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
};
