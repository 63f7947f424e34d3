/*
 * Keeps one Fields value as the chip's state and computes its look and accessible selection from
 * it on demand. The look comes from the static derive, which needs no widget and can be checked on
 * its own. Callers change the state by handing setFields a complete new value.
 */
#pragma once

#include "ui/AccessibleElement.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>

#include <functional>

// A selectable capsule button of the small editing sheets. It shows what
// `isSelected` says and runs `action` on each tap; the caller keeps the
// selection.
class QuickLogChip : public QAbstractButton, public AccessibleElement {
    Q_OBJECT

public:
    struct Fields {
        QString label; // shown verbatim
        bool isSelected = false;
        std::function<void()> action;
    };

    struct Display {
        QString text;
        ThemedColor textColor;
        ThemedColor fill;
        ThemedColor border;
        bool accessibleSelected;
    };

    static constexpr qreal horizontalInset = 12;
    static constexpr qreal verticalInset = 8;
    // A floor for the height only: an empty label still gives a width of 24.
    static constexpr qreal minimumHeight = 44;

    static Display derive(const Fields& fields);

    explicit QuickLogChip(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    // Replaces the action too: a value without one leaves a press with no effect.
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    bool accessibleSelected() const override { return m_fields.isSelected; }
    QStringList accessibleActionNames() const override;
    void doAccessibleAction(const QString& actionName) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    Fields m_fields;
};
