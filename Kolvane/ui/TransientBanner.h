#pragma once

#include "ui/AccessibleElement.h"
#include "ui/PulsePalette.h"
#include "ui/ShadowStyle.h"

#include <QFont>
#include <QWidget>

// A capsule notice with a symbol and a short white text on a tinted fill,
// which screens float over their content. The screen decides where it goes,
// when it shows and what a tap does.
class TransientBanner : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    struct Fields {
        QString text; // looked up in the app's strings; shown as is without a translation
        QString icon; // symbol name
        ThemedColor tint;
    };

    struct Display {
        QString text; // translated
        QString symbol;
        qreal symbolPointSize;
        ThemedColor foreground;
        ThemedColor fill;
        ShadowStyle shadow;
        QString accessibleLabel; // symbol and text read as one
    };

    static constexpr qreal spacing = 8;
    static constexpr qreal horizontalInset = 12;
    static constexpr qreal verticalInset = 8;

    static Display derive(const Fields& fields);

    explicit TransientBanner(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect(qreal width, const QString& text) const;
    void applyDisplay();

    Fields m_fields;
};
