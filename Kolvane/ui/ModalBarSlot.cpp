/*
 * Describes a bar item as a small value and turns it into a widget on request. The factories
 * record a kind with its action or view, and makeItem() acts on that kind. For back and close,
 * each call creates a new button; a custom slot hands out the same view again.
 */
#include "ui/ModalBarSlot.h"

#include "ui/Appearance.h"
#include "ui/CloseCircleButton.h"
#include "ui/FocusRing.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QCoreApplication>
#include <QPainter>

ModalBarSlot ModalBarSlot::back(std::function<void()> action) {
    ModalBarSlot slot;
    slot.m_case = Case::back;
    slot.m_action = std::move(action);
    return slot;
}

ModalBarSlot ModalBarSlot::close(std::function<void()> action) {
    ModalBarSlot slot;
    slot.m_case = Case::close;
    slot.m_action = std::move(action);
    return slot;
}

ModalBarSlot ModalBarSlot::custom(QWidget* view) {
    ModalBarSlot slot;
    slot.m_case = Case::custom;
    slot.m_view = view;
    return slot;
}

QWidget* ModalBarSlot::makeItem(QWidget* parent) const {
    switch (m_case) {
    case Case::back:
    case Case::close: {
        QAbstractButton* button = m_case == Case::back
                                      ? static_cast<QAbstractButton*>(new ModalBackButton(parent))
                                      : new CloseCircleButton({32, false}, parent);
        // The action is copied into the connection, so the button still works after the slot is
        // gone. An empty function makes the click do nothing.
        QObject::connect(button, &QAbstractButton::clicked, button, [action = m_action] {
            if (action)
                action();
        });
        return button;
    }
    case Case::custom:
        // A view destroyed in the meantime reads as null, and the result is then the same as for
        // `none`. Otherwise setParent() also hides the view, so it has to be shown again in its
        // new place.
        if (m_view)
            m_view->setParent(parent);
        return m_view;
    case Case::none:
        return nullptr;
    }
    return nullptr;
}

ModalBackButton::ModalBackButton(QWidget* parent)
    : QAbstractButton(parent) {
    setAccessibleName(QCoreApplication::translate("ModalBarSlot", "Back"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    SheetDialog::setBackControl(this);
    Appearance::current().followColorScheme(this);
}

QSize ModalBackButton::sizeHint() const {
    return {32, 32};
}

void ModalBackButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so a press dims the focus ring and the chevron alike.
    if (isDown())
        painter.setOpacity(0.5);
    if (FocusRing::shows(this)) {
        painter.setPen(QPen(ThemedColor(PulseColor::PulseBlue).resolve(), 1.5));
        // On the 32-pixel button the ring measures 30 x 30, and the outer half of its 1.5 pen,
        // 0.75, stays inside the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    TemplateImage::paintSymbol(painter, QStringLiteral("chevron.left"), QRectF(rect()).center(), 17,
                               ThemedColor(PulseColor::PulseInk).resolve());
}
