#pragma once

#include "ui/AccessibleElement.h"
#include "ui/PulsePalette.h"

#include <QVariantAnimation>
#include <QWidget>

// The status capsule under a sign-in form: one centred line (or more) of
// 14-point text on a tinted capsule. It grows in from 95 % with a fade when it
// appears, unless motion is reduced.
class SignInPill : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    struct Fields {
        QString text; // shown verbatim
        ThemedColor fill;
        ThemedColor textColor;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    static constexpr int horizontalInset = 16;
    static constexpr int verticalInset = 12;

    explicit SignInPill(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    // Shows the pill with its entrance.
    void appear();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textBounds(qreal width) const;

    Fields m_fields;
    qreal m_progress = 1.0; // of the entrance: 0 small and clear, 1 in place
    QVariantAnimation m_entrance;
};
