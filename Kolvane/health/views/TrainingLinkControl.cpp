/*
 * Draws one line with an icon and a caption on the left and a button on the right that opens the
 * link picker. Everything shown comes from `m_inputs`, which is set in the constructor and not
 * changed afterwards. `apply` styles the button and `paintEvent` draws the rest, both taking the
 * link's colour from `tintColor`. A choice made in the picker is passed on as `linkChosen` and
 * leaves the control's own state as it was.
 */
#include "health/views/TrainingLinkControl.h"

#include "health/views/TrainingLinkPickerSheet.h"
#include "health/views/TrainingRow.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TrainingLinkControl::TrainingLinkControl(TrainingLinkSummary::Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("TrainingLinkControl"));
    setMinimumHeight(36);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The space added next keeps the painted part clear of the button: icon box, gap of 12,
    // caption width. With a box of 16 and a caption of 120 it is 16 + 12 + 120 = 148. Font, gap
    // and text have to match those in `paintEvent`, or the two will overlap.
    layout->setSpacing(12);
    // The icon and caption are painted; the pill is a real button.
    layout->addSpacing(TemplateImage::symbolBox(12) + 12 +
                       QFontMetrics(PulseFont::makeSystem(12, QFont::Normal))
                           .horizontalAdvance(tr("Logged via training")));
    layout->addStretch(1);
    m_pill = new QPushButton(this);
    m_pill->setObjectName(QStringLiteral("linkPill"));
    m_pill->setAccessibleName(tr("Link this field to training"));
    m_pill->setCursor(Qt::PointingHandCursor);
    m_pill->setFont(PulseFont::makeSystem(13, PulseFont::semibold));
    m_pill->setLayoutDirection(Qt::RightToLeft); // the chevron after the text
    connect(m_pill, &QPushButton::clicked, this, &TrainingLinkControl::openPicker);
    layout->addWidget(m_pill);
    Appearance::current().followColorScheme(this, [this] { apply(); });
    apply();
}

PulseColor TrainingLinkControl::tintColor(TrainingLinkSummary::Tint tint) {
    switch (tint) {
    case TrainingLinkSummary::Tint::linked:
        return PulseColor::PulseGood;
    case TrainingLinkSummary::Tint::suggested:
        return PulseColor::PulseBlue;
    // Leaves the switch for the muted colour below. Having no default case lets compilers warn
    // when a new tint is not handled.
    case TrainingLinkSummary::Tint::none:
        break;
    }
    return PulseColor::PulseInkMute;
}

void TrainingLinkControl::apply() {
    const QColor tint = PulsePalette::color(tintColor(TrainingLinkSummary::tint(m_inputs)));
    m_pill->setText(TrainingLinkSummary::summaryText(m_inputs));
    m_pill->setIcon(QIcon(QPixmap::fromImage(TemplateImage::render(
        TrainingRow::symbol(QStringLiteral("chevron.right")), QSizeF(10, 10),
        PulsePalette::color(PulseColor::PulseInkMute), devicePixelRatioF()))));
    m_pill->setIconSize(QSize(10, 10));
    // The colours are written with their alpha, so a translucent palette colour stays translucent;
    // opaque red, for example, becomes #ffff0000.
    m_pill->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; "
                       "padding: 6px 8px; }")
            .arg(tint.name(QColor::HexArgb),
                 PulsePalette::color(PulseColor::PulseSurface2).name(QColor::HexArgb)));
    // The style sheet affects the button alone; the painted icon and caption need this to pick up
    // new colours.
    update();
}

void TrainingLinkControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = TemplateImage::symbolBox(12);
    // Centred vertically: at the minimum height of 36, a box of 16 starts at (36 - 16) / 2 = 10.
    TemplateImage::paint(painter, TrainingRow::symbol(QStringLiteral("figure.run")),
                         QRectF(0, (height() - side) / 2, side, side),
                         PulsePalette::color(tintColor(TrainingLinkSummary::tint(m_inputs))));
    painter.setFont(PulseFont::makeSystem(12, QFont::Normal));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
    painter.drawText(QRectF(side + 12, 0, width(), height()), Qt::AlignVCenter,
                     tr("Logged via training"));
}

// Ignored while a picker still exists; the guarded pointer turns null when the dialog is
// destroyed.
void TrainingLinkControl::openPicker() {
    if (m_picker)
        return;
    std::unique_ptr<TrainingLinkPickerModel> model = TrainingLinkSummary::makePicker(m_inputs);
    auto* sheet = new TrainingLinkPickerSheet(model.get());
    // The sheet takes over the model only after it has been constructed, so until then the unique
    // pointer still owns it. From here on both are deleted together.
    model.release()->setParent(sheet);
    // One signal is wired straight to the other, so the arguments reach the host unchanged.
    connect(sheet, &TrainingLinkPickerSheet::confirmed, this, &TrainingLinkControl::linkChosen);
    // A sheet stacked over the one this control sits in.
    m_picker = SheetOverlay::present(sheet, this, QStringLiteral("TrainingLinkPickerDialog"),
                                     QSize(400, 520));
}
