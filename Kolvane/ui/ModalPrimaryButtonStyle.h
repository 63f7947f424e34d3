#pragma once

#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QFont>

// The look of the wide primary button at the foot of a sheet. It only changes
// the look: a screen passes its condition for acting as `enabled` and disables
// the button itself on the same condition.
struct ModalPrimaryButtonStyle {
    bool enabled = true;

    static constexpr qreal height = 52;
    static constexpr qreal cornerRadius = 14;

    struct Look {
        QFont font;
        ThemedColor labelColor;
        ThemedColor fill;
        qreal opacity; // of the whole button
    };
    Look look(bool pressed) const;
};

// A button drawn in ModalPrimaryButtonStyle: fills the width it is offered,
// 52 points high, and reacts anywhere on its rounded bar.
class ModalPrimaryButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ModalPrimaryButton(const QString& text, QWidget* parent = nullptr);

    void setButtonStyle(ModalPrimaryButtonStyle style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    ModalPrimaryButtonStyle m_style;
};
