#pragma once

#include "ui/AccessibleElement.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QFont>

#include <functional>

class QVariantAnimation;

// A compact capsule that shows whether something is public (globe) or private
// (lock) and asks its owner to flip the state on tap, through `onToggle`.
class VisibilityChip : public QAbstractButton, public AccessibleElement {
    Q_OBJECT

public:
    struct Fields {
        bool isPublic = false;
        bool isEnabled = true;
        std::function<void()> onToggle;
    };

    struct Display {
        QString symbol; // "globe" or "lock.fill"
        QString text;   // translated "Public" or "Private"
        ThemedColor color;
        qreal opacity;
        QString accessibleLabel;
        QString accessibleValue;
        QString accessibleHint;
    };

    static constexpr qreal symbolPointSize = 10;
    static constexpr qreal spacing = 4;
    static constexpr qreal horizontalInset = 8;
    static constexpr qreal verticalInset = 5;
    static QFont textFont();

    static Display derive(const Fields& fields);

    explicit VisibilityChip(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleValue() const override { return display().accessibleValue; }
    QStringList accessibleActionNames() const override;
    void doAccessibleAction(const QString& actionName) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void toggle();
    void paintContent(QPainter& painter, const Display& shown, qreal opacity) const;

    Fields m_fields;
    Display m_previous; // crossfades out while the new state fades in
    double m_fade = 1;  // 0: the previous state, 1: the current one
    QVariantAnimation* m_animation;
};
