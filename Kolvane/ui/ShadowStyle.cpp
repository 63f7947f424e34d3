#include "ui/ShadowStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

void ShadowStyle::apply(QWidget* widget) const {
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect());
    if (!isVisible()) {
        if (effect)
            effect->setEnabled(false);
        return;
    }
    if (!effect) {
        effect = new QGraphicsDropShadowEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setEnabled(true);
    effect->setColor(color.resolve());
    // The blur radius here is the extent of the soft edge; Qt's effect needs
    // about twice the figure for the same spread.
    effect->setBlurRadius(radius * 2);
    effect->setOffset(offset);
}
