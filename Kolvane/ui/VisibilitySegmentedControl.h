#pragma once

#include "ui/AccessibleElement.h"
#include "ui/PulsePalette.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

// A two-segment capsule, "Public" | "Private", that shows its owner's
// `isPublic` and reports a choice through `onChange`; the owner updates the
// value and the control follows.
class VisibilitySegmentedControl : public QWidget, public AccessibleElement {
    Q_OBJECT

public:
    struct Fields {
        bool isPublic = false;
        bool isEnabled = true;
        bool compact = false;
        std::function<void(bool)> onChange;
    };

    struct Segment {
        QString title; // translated
        bool target;   // the isPublic value the segment stands for
        bool selected;
        ThemedColor textColor;
        ThemedColor fill;
    };

    struct Display {
        QList<Segment> segments; // "Public", then "Private"
        QFont font;
        qreal horizontalInset;
        qreal verticalInset;
        bool segmentsFillWidth;
        qreal opacity;
        QString accessibleLabel;
        QString accessibleValue;
    };

    static constexpr qreal outerInset = 2;

    static Display derive(const Fields& fields);
    // What a tap on the segment standing for `target` passes to onChange:
    // nothing when the control is disabled or the segment is already chosen.
    static std::optional<bool> tapResult(const Fields& fields, bool target);
    // What the assistive adjust action passes: always the other state, while enabled.
    static std::optional<bool> adjustResult(const Fields& fields);

    explicit VisibilitySegmentedControl(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    // Where each segment's capsule lies in the widget.
    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
    QString accessibleValue() const override { return display().accessibleValue; }
    QStringList accessibleActionNames() const override;
    void doAccessibleAction(const QString& actionName) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void tap(bool target);
    int segmentAt(const QPointF& point) const;
    qreal segmentWidth(const Display& shown, int index) const;

    Fields m_fields;
    double m_publicWeight; // 1 when "Public" is drawn selected; eases between states
    int m_pressedSegment = -1;
    QVariantAnimation* m_fade;
};
