#pragma once

#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QFont>
#include <QLineEdit>
#include <QString>

// Small pieces the manual-add screens share.
namespace FoodViewPieces {

// The path of one of the food screens' symbols ("camera", "plus.circle", ...).
QString symbolPath(const QString& name);
// Gives a frameless field the palette's ink and placeholder colours, now and
// whenever the colour scheme changes, on a clear background.
void themeField(QLineEdit* field);

} // namespace FoodViewPieces

// A plain button drawn as a symbol, optionally followed by a text, in one
// colour; its whole rectangle reacts.
class FoodSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        QString symbolPath;
        qreal symbolSize = 14;
        QString text;
        QFont font;
        ThemedColor color = PulseColor::PulseInk;
        int spacing = 4;
        int horizontalPadding = 0;
        int fixedHeight = 0; // 0: the symbol's height
        // Drawn behind the symbol, e.g. the background of a filled circle.
        ThemedColor backdrop;
    };

    explicit FoodSymbolButton(Look look, QWidget* parent = nullptr);
    const Look& look() const { return m_look; }
    void setLook(Look look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};
