#pragma once

#include "ui/PulsePalette.h"

#include <QFont>
#include <QWidget>

#include <optional>

// The grams of a plan entry: the saved amount ("250g", blue when eaten), a
// proposal not saved yet, or a dash when the amount is still to be planned.
class EntryQuantityCell : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        std::optional<double> amountG;
        std::optional<qint64> proposedG;
        bool verified = false;
        QFont font;
        qreal minWidth = 0;
    };
    struct Display {
        QString text;
        ThemedColor color;
        QString accessibleName; // empty: the figure is read as shown
    };

    static Display derive(const Fields& fields);

    explicit EntryQuantityCell(Fields fields, QWidget* parent = nullptr);
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
};
