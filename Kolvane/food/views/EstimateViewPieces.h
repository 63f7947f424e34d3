#pragma once

#include "food/views/FoodViewPieces.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QFont>
#include <QString>
#include <QWidget>

class ActivitySpinner;
class PulseLabel;
class QBoxLayout;
class QPushButton;
class QVBoxLayout;

// Pieces the food-estimate screens share.
namespace EstimateViewPieces {

// A section title in the eyebrow style, "PulseInkMute".
PulseLabel* eyebrow(const QString& text, QWidget* parent);
// A plain text button in one colour, without a frame.
QPushButton* textButton(const QString& text, const QFont& font, ThemedColor color, QWidget* parent);
// The look of a symbol button: the symbol at `size` points in `color`.
FoodSymbolButton::Look symbolLook(const QString& symbolPath, qreal size, ThemedColor color);
// A one-point line tinted "PulseLineSoft".
QWidget* divider(QWidget* parent);
// The text of a figure rounded to a whole number, halves away from zero; a
// dash when it has no whole form (not a number, infinite or too big).
QString wholeText(double value);

// A screen's frame: a scroll area filling `owner`, the screen painting
// behind it, over a column laid out 16 points in and 16 apart. What the
// screen adds to `frame` afterwards (a bottom bar) sits below the scroll area.
struct ScrollingColumn {
    QVBoxLayout* frame;
    QWidget* content;
    QVBoxLayout* column;
};
ScrollingColumn scrollingColumn(QWidget* owner);

} // namespace EstimateViewPieces

// A rounded rectangle behind its children: a fill and an optional 1-point
// stroke, following the colour scheme.
class EstimateBox : public QWidget {
    Q_OBJECT

public:
    struct Look {
        ThemedColor fill = PulseColor::PulseSurface;
        ThemedColor stroke = PulseColor::PulseLine;
        qreal radius = 8;
    };

    explicit EstimateBox(Look look, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// A wide button on a rounded bar: a centred title, with a small spinner
// before it while busy.
class EstimateBarButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        QString title;
        QFont font;
        ThemedColor textColor = ThemedColor::white();
        ThemedColor fill = PulseColor::PulseBlue;
        int height = 54;
        qreal radius = 14;
        bool busy = false;
    };

    explicit EstimateBarButton(Look look, QWidget* parent = nullptr);
    const Look& look() const { return m_look; }
    void setLook(Look look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeSpinner();

    Look m_look;
    ActivitySpinner* m_spinner;
};

// A segmented picker: one checkable segment per title on a rounded track,
// the chosen one raised. Reports a tap; the owner sets the choice.
class EstimateSegmentedPicker : public QWidget {
    Q_OBJECT

public:
    EstimateSegmentedPicker(const QStringList& titles, const QString& accessibleName,
                            QWidget* parent = nullptr);
    int current() const { return m_current; }
    void setCurrent(int index);
    QAbstractButton* segment(int index) const;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QList<QAbstractButton*> m_segments;
    int m_current = 0;
};
