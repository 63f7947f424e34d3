/*
 * Ties a skip model to a button and to the sheet that the model can ask for. A click goes straight
 * to the model's tap(), and the model's change callback runs apply(), which brings the spinner,
 * the enabled state and the sheet in line with the model. The sheet reports back through callbacks
 * placed in its inputs, and its panel through the finished signal. Both are held by QPointer,
 * because the dialog can be deleted outside this class.
 */
#include "day/views/SlotSkipButton.h"

#include "day/views/SlotSkipSheet.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/SheetOverlay.h"

#include <QPainter>

namespace {

constexpr int buttonHeight = 38;

} // namespace

SlotSkipButton::SlotSkipButton(std::unique_ptr<SlotSkipButtonModel> model, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(std::move(model))
    , m_spinner(new ActivitySpinner(PulseColor::PulseInkSoft, 0.8, this)) {
    setObjectName(QStringLiteral("SlotSkipButton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setText(tr("Skip today"));
    setAccessibleName(m_model->accessibleLabel());
    m_model->setOnChange([this] { apply(); });
    connect(this, &QAbstractButton::clicked, this, [this] { m_model->tap(); });
    Appearance::current().followColorScheme(this);
    apply();
}

SlotSkipButton::~SlotSkipButton() {
    if (m_panel) {
        // Cut the connection first, so that no finished signal from the dying panel reaches a
        // button that is itself being destroyed.
        m_panel->disconnect(this);
        // A skip the sheet runs completes on its own; the sheet goes with
        // the card that placed it.
        delete m_panel.data();
    }
}

void SlotSkipButton::apply() {
    setEnabled(!m_model->inFlight());
    m_spinner->setVisible(m_model->inFlight());
    // The test of m_sheet keeps a further model change from presenting a second sheet while one is
    // up.
    if (m_model->showSheet() && !m_sheet) {
        SlotSkipInputs inputs = m_model->inputs();
        // The sheet's skip may end after this button (and its card) went:
        // the card's own callback is still called then.
        const QPointer<SlotSkipButton> self(this);
        // The init-capture takes the card's callback before the assignment replaces it, so the
        // lambda holds the old function and not itself.
        inputs.onSkipped = [self, onSkipped = inputs.onSkipped](SlotUndo undo) {
            if (self)
                self->m_model->sheetSkipped(std::move(undo));
            else if (onSkipped)
                onSkipped(std::move(undo));
        };
        inputs.onMove = [self] {
            if (self)
                self->m_model->sheetMoved();
        };
        auto* sheet = new SlotSkipSheet(m_model->makeSheetModel(std::move(inputs)));
        QDialog* panel = SheetOverlay::present(sheet, this, QStringLiteral("SlotSkipSheetPanel"));
        connect(panel, &QDialog::finished, this, [this] {
            // Cleared before the model is told, so that an apply() run from within
            // sheetDismissed() finds no sheet left.
            m_sheet = nullptr;
            m_panel = nullptr;
            m_model->sheetDismissed();
        });
        connect(sheet, &SlotSkipSheet::closeRequested, panel, &QDialog::reject);
        m_sheet = sheet;
        m_panel = panel;
    } else if (!m_model->showSheet() && m_panel) {
        QPointer<QDialog> panel = m_panel;
        m_sheet = nullptr;
        m_panel = nullptr;
        // This close comes from the model, so the finished handler must not report it back as a
        // dismissal.
        panel->disconnect(this);
        // The presenter closes the sheet even while its skip winds down.
        panel->done(QDialog::Accepted);
    }
    update();
}

QSize SlotSkipButton::sizeHint() const {
    return {200, buttonHeight};
}

QSize SlotSkipButton::minimumSizeHint() const {
    return {0, buttonHeight};
}

void SlotSkipButton::resizeEvent(QResizeEvent*) {
    const QSize spinner = m_spinner->sizeHint();
    // Centres the spinner by hand, as no layout manages it: in a 200 px wide button a 16 px
    // spinner sits at x = 92.
    m_spinner->move((width() - spinner.width()) / 2, (height() - spinner.height()) / 2);
}

void SlotSkipButton::paintEvent(QPaintEvent*) {
    if (m_model->inFlight())
        return;
    QPainter painter(this);
    painter.setFont(PulseFont::regular14());
    painter.setPen(ThemedColor(PulseColor::PulseInkSoft).resolve());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
