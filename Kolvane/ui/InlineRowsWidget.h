#pragma once

#include "ui/AccessibleElement.h"
#include "ui/InlineRow.h"

#include <QList>
#include <QWidget>

// The shell of the views that show one or more lines of coloured figures:
// the lines stack top to bottom, the block is centred vertically, and the
// whole view reads as one static text to assistive technology. Subclasses
// derive their lines and label from their fields and call refresh() after
// every change; FieldsWidget does that for the views with a Fields/Display pair.
class InlineRowsWidget : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

protected:
    enum class RowWidth {
        natural, // each line as wide as its content
        fill     // each line stretched to the view's width (its spacers grow)
    };

    InlineRowsWidget(QSizePolicy::Policy horizontalPolicy, RowWidth rowWidth, qreal rowSpacing,
                     QWidget* parent);

    virtual QList<InlineRow> rows() const = 0;
    virtual QString accessibleLabel() const = 0;

    // Takes up new fields: label, geometry and painting.
    void refresh();

    void paintEvent(QPaintEvent* event) override;

private:
    RowWidth m_rowWidth;
    qreal m_rowSpacing;
};
