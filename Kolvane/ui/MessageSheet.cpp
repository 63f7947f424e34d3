#include "ui/MessageSheet.h"

#include "ui/KeyboardPolicy.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QVBoxLayout>

MessageSheet::MessageSheet(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MessageSheet"));
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(PulseLabel::label(title, PulseFont::makeSystem(17, PulseFont::semibold),
                                        PulseColor::PulseInk, nullptr, true));
    auto* body =
        PulseLabel::label(text, PulseFont::regular14(), PulseColor::PulseInkSoft, nullptr, true);
    body->setObjectName(QStringLiteral("messageText"));
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body);
    column->addSpacing(4);
    auto* ok = new ModalPrimaryButton(tr("OK"));
    ok->setObjectName(QStringLiteral("messageOK"));
    connect(ok, &QAbstractButton::clicked, this, &MessageSheet::closeRequested);
    column->addWidget(ok);
    KeyboardPolicy::setPrimaryAction(this, ok);
}
