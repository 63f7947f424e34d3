#pragma once

#include "ui/PulsePalette.h"

#include <QAbstractButton>

class ActivitySpinner;

// The wide button of the sign-in screens: a 56-point accent bar with white
// heavy text, or a white spinner in place of the text while it is busy.
class SignInPrimaryButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int barHeight = 56;
    static constexpr qreal cornerRadius = 14;

    explicit SignInPrimaryButton(const QString& title, QWidget* parent = nullptr);

    void setBusy(bool busy);
    ActivitySpinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_busy = false;
    ActivitySpinner* m_spinner;
};
