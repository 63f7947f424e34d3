/*
 * Builds the title and spinner line of a profile row. Both widgets are children of `row`, so the
 * returned spinner must not be used after the row is gone.
 */
#include "profile/views/ProfileRowHeader.h"

#include "ui/ActivitySpinner.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ActivitySpinner* addProfileRowHeader(QVBoxLayout* column, const QString& title, QWidget* row) {
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* eyebrow = new PulseLabel(title, row);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(eyebrow);
    header->addWidget(eyebrow);
    auto* spinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.6, row);
    header->addWidget(spinner);
    // The stretch takes the spare width and keeps the spinner next to the title.
    header->addStretch();
    column->addLayout(header);
    return spinner;
}
