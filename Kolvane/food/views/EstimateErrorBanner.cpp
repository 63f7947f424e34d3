/*
 * Shows an estimate error as a tinted box with a message, an optional action button and an
 * optional close button. What is visible comes from derive(), a pure step from Fields to Display,
 * and apply() copies that result into widgets that exist from construction on. The buttons only
 * emit signals; the screen that holds the banner decides what they do. follow() manages the
 * banner's life for such a screen, through the screen's own pointer.
 */
#include "food/views/EstimateErrorBanner.h"

#include "food/views/EstimateViewPieces.h"
#include "food/views/FoodViewPieces.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Takes its colour at paint time, so a repaint is enough to show it in the current colour scheme.
class WarnSymbol : public QWidget {
public:
    explicit WarnSymbol(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(18, 18);
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paint(
            painter, TemplateImage::symbolPath(QStringLiteral("exclamationmark.triangle.fill")),
            QRectF(rect()), ThemedColor(PulseColor::PulseWarn).resolve());
    }
};

} // namespace

EstimateErrorBanner::Display EstimateErrorBanner::derive(const Fields& fields) {
    Display display;
    display.message = fields.error.message();
    // A title appears only if the banner offers the action and the error has one; either missing
    // leaves it empty, and apply() then hides the button.
    if (fields.offersAction)
        display.actionTitle = fields.error.actionTitle();
    display.hasClose = fields.dismissable;
    return display;
}

EstimateErrorBanner::EstimateErrorBanner(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("EstimateErrorBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new WarnSymbol(this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    // The message and the action title start empty; apply() fills them at the end of the
    // constructor, once the widgets it touches exist.
    m_message = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInk, this, true);
    column->addWidget(m_message);
    m_action = EstimateViewPieces::textButton({}, PulseFont::makeSystem(13, QFont::Black),
                                              PulseColor::PulseBlue, this);
    connect(m_action, &QAbstractButton::clicked, this, &EstimateErrorBanner::actionRequested);
    column->addWidget(m_action, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    FoodSymbolButton::Look closeLook = EstimateViewPieces::symbolLook(
        TemplateImage::symbolPath(QStringLiteral("xmark")), 11, PulseColor::PulseInkMute);
    closeLook.horizontalPadding = 4;
    closeLook.fixedHeight = 19;
    m_close = new FoodSymbolButton(closeLook, this);
    m_close->setAccessibleName(tr("Close"));
    connect(m_close, &QAbstractButton::clicked, this, &EstimateErrorBanner::dismissed);
    row->addWidget(m_close, 0, Qt::AlignTop);
    apply();
    Appearance::current().followColorScheme(this);
}

void EstimateErrorBanner::setFields(Fields fields) {
    m_fields = std::move(fields);
    apply();
}

// Both buttons are hidden or shown, never created or destroyed, so their connections survive any
// change of fields.
void EstimateErrorBanner::apply() {
    const Display shown = display();
    m_message->setText(shown.message);
    m_action->setVisible(shown.actionTitle.has_value());
    // An empty optional must not be dereferenced. The hidden button simply keeps its earlier
    // title.
    if (shown.actionTitle)
        m_action->setText(*shown.actionTitle);
    m_close->setVisible(shown.hasClose);
}

void EstimateErrorBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(ThemedColor(PulseColor::PulseWarn, 0.12).resolve());
    painter.setPen(QPen(ThemedColor(PulseColor::PulseWarn, 0.35).resolve(), 1));
    // Half a pixel of inset keeps the one-pixel outline inside the widget: at a width of 100 it
    // runs along 0.5 and 99.5 and covers 0 to 1 and 99 to 100. Without it half the line would be
    // clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// The banner pointer is the caller's own variable, passed by reference, so creating and removing
// the banner updates it there.
EstimateErrorBanner* EstimateErrorBanner::follow(EstimateErrorBanner*& banner, QVBoxLayout* column,
                                                 const std::optional<EstimateError>& error) {
    if (!error) {
        delete banner;
        // Null tells the next call that there is no banner, so a later error makes a new one.
        banner = nullptr;
        return nullptr;
    }
    // The action is offered whenever the error has a title for it, and banners made this way can
    // always be dismissed.
    Fields fields{*error, error->actionTitle().has_value(), true};
    if (banner) {
        banner->setFields(std::move(fields));
        // Null here keeps the caller from connecting the same banner's signals a second time.
        return nullptr;
    }
    banner = new EstimateErrorBanner(std::move(fields));
    // Index 0 puts the banner above everything in the column. It was made without a parent and
    // gets one from the layout.
    column->insertWidget(0, banner);
    return banner;
}
