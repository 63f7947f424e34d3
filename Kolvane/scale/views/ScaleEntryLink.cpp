/*
 * Paints a link-like button and runs the sheet behind it. A click goes to the model's choose();
 * when the model signals a new flow, showFlow() builds the pairing or weigh-in content and either
 * presents a sheet or swaps the content of the one already open. The dialog's finished signal is
 * the way back: it empties m_sheet and tells the model that the sheet is gone.
 */
#include "scale/views/ScaleEntryLink.h"

#include "scale/ScaleEntryLinkModel.h"
#include "scale/views/ScalePairingView.h"
#include "scale/views/ScaleViewPieces.h"
#include "scale/views/ScaleWeighInSheet.h"
#include "ui/PulseFont.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QDialog>
#include <QPainter>

ScaleEntryLink::ScaleEntryLink(std::unique_ptr<ScaleEntryLinkModel> model, bool compact,
                               QWidget* parent)
    : QAbstractButton(parent)
    , m_model(std::move(model))
    , m_compact(compact) {
    setObjectName(QStringLiteral("ScaleEntryLink"));
    setText(compact ? tr("Use scale") : tr("Use a Bluetooth scale"));
    setAccessibleName(text());
    setFont(compact ? PulseFont::makeSystem(13, QFont::Black)
                    : PulseFont::makeSystem(14, QFont::Black));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(compact ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, m_model.get(), &ScaleEntryLinkModel::choose);
    connect(m_model.get(), &ScaleEntryLinkModel::flowChanged, this, &ScaleEntryLink::showFlow);
}

ScaleEntryLink::~ScaleEntryLink() {
    // Runs before the members are destroyed, so the sheet and the content made from m_model go
    // while the model still exists.
    if (m_sheet)
        delete m_sheet.data();
}

QSize ScaleEntryLink::sizeHint() const {
    const QFontMetrics metrics(font());
    // These sizes repeat those in paintEvent() and must change with them. For a text 100 wide the
    // full link asks for 18 + 8 + 100 + 8 + 15 + 2 = 151, the compact one for 15 + 4 + 100 + 2 =
    // 121.
    const int icon = m_compact ? 15 : 18;
    const int gap = m_compact ? 4 : 8;
    int width = icon + gap + metrics.horizontalAdvance(text());
    if (!m_compact)
        width += gap + 15;
    return {width + 2, std::max(metrics.height(), icon) + 8};
}

void ScaleEntryLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue = PulsePalette::color(PulseColor::PulseBlue);
    const qreal icon = m_compact ? 15 : 18;
    const qreal gap = m_compact ? 4 : 8;
    const QRectF iconBox(0, (height() - icon) / 2.0, icon, icon);
    TemplateImage::paint(painter, QStringLiteral(":/scale/scalemass.fill.svg"), iconBox, blue);
    painter.setPen(blue);
    painter.setFont(font());
    const QRectF textBox(icon + gap, 0, width() - icon - gap, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!m_compact) {
        const qreal side = 15;
        TemplateImage::paint(painter, QStringLiteral(":/scale/chevron.right.svg"),
                             QRectF(width() - side, (height() - side) / 2.0, side, side), blue);
    }
}

void ScaleEntryLink::showFlow() {
    using Flow = ScaleEntryLinkModel::Flow;
    const Flow flow = m_model->flow();
    // The end of a flow builds nothing and leaves an open sheet alone; that one closes through its
    // content's closeRequested.
    if (flow == Flow::none)
        return;
    // The sheet is keyed by the flow: a new flow replaces its content.
    QWidget* content = nullptr;
    if (flow == Flow::pair) {
        auto* pairing = new ScalePairingView(m_model->makePairing());
        connect(&pairing->model(), &ScalePairingModel::added, m_model.get(),
                &ScaleEntryLinkModel::pairingAdded);
        content = pairing;
    } else {
        auto* weighIn = new ScaleWeighInSheet(m_model->makeWeighIn());
        content = weighIn;
    }
    // Held weakly, because the pairing's close handler below is tied to the sheet and not to this
    // button or its model.
    QPointer<ScaleEntryLinkModel> model = m_model.get();
    if (m_sheet) {
        // From pairing to the weigh-in: same sheet, new content, which the
        // sheet sizes itself to.
        SheetOverlay::replaceView(m_sheet, content, QSize(420, ScaleWeighInSheet::sheetHeight));
    } else {
        m_sheet = presentScaleSheet(content, this, QSize(420, flow == Flow::pair ? 560 : 320));
        // m_sheet is emptied before the model is told, so a flow started in reply opens a new
        // sheet instead of filling the one that is closing.
        connect(m_sheet, &QDialog::finished, this, [this] {
            m_sheet.clear();
            m_model->sheetDismissed();
        });
    }
    QDialog* sheet = m_sheet;
    if (auto* pairing = qobject_cast<ScalePairingView*>(content)) {
        connect(pairing, &ScalePairingView::closeRequested, sheet, [sheet, model] {
            // After an add the weigh-in follows in the same sheet.
            if (model && model->flow() == ScaleEntryLinkModel::Flow::pair)
                sheet->reject();
        });
    } else if (auto* weighIn = qobject_cast<ScaleWeighInSheet*>(content)) {
        connect(weighIn, &ScaleWeighInSheet::closeRequested, sheet, &QDialog::reject);
        content->show();
        // Comes last, when the content is shown and its close request is connected, so a request
        // made during this call still reaches the sheet.
        m_model->weighInShown();
    }
}
