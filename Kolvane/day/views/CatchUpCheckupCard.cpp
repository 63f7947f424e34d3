/*
 * Builds a header and one outlined button in the constructor and passes the button's click
 * straight on as openRequested, so the widget's creator decides what opening means.
 */
#include "day/views/CatchUpCheckupCard.h"

#include "day/CatchUpCardSupport.h"
#include "day/views/CatchUpCardButton.h"
#include "day/views/DayPainting.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QVBoxLayout>

CatchUpCheckupCard::CatchUpCheckupCard(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("CatchUpCheckupCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* header =
        PulseLabel::label(CatchUpCards::header(m_fields.slot), DayPainting::catchUpEyebrowFont(),
                          PulseColor::PulseInkSoft, this);
    header->setAccessibleName(QString());
    layout->addWidget(header);
    // Kept as a child of the card, which deletes it.
    m_open = new CatchUpCardButton(CatchUpCardButton::Look::secondary, tr("Open checkup"), this);
    layout->addWidget(m_open);
    // The stretch takes up spare height, which keeps the header and button at the top.
    layout->addStretch(1);
    connect(m_open, &QAbstractButton::clicked, this, &CatchUpCheckupCard::openRequested);
}
