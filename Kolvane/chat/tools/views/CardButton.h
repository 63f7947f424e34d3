#pragma once

#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QFont>

class ActivitySpinner;

// A plain button of the tool cards: its title (or a white spinner while
// busy, or a leading symbol) centred across its width on a filled or
// outlined shape, a capsule unless a corner radius is given.
class CardButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        QFont font;
        ThemedColor textColor;
        ThemedColor fill;    // clear: none
        ThemedColor outline; // clear: none
        int verticalInset = 10;
        qreal cornerRadius = -1; // negative: a capsule
        int fixedHeight = 0;     // 0: from the text
        QString symbol;          // drawn before the title when set
        ThemedColor symbolColor;
        qreal opacity = 1;
    };

    explicit CardButton(QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    void setLook(const Look& look);
    bool busy() const { return m_busy; }
    void setBusy(bool busy);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Look m_look;
    bool m_busy = false;
    ActivitySpinner* m_spinner;
};
