#pragma once

#include "ui/PulsePalette.h"

#include <QLineEdit>

// The text field of the sign-in screens: 17-point text on a rounded surface
// with a 1-point border that turns to the accent while the field has focus.
class SignInTextField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int horizontalInset = 16;
    static constexpr int verticalInset = 14;
    static constexpr qreal cornerRadius = 14;

    explicit SignInTextField(QWidget* parent = nullptr);

    // The border as it is drawn now.
    static ThemedColor borderColor(bool focused) {
        return focused ? PulseColor::PulseBlue : PulseColor::PulseLine;
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
};
