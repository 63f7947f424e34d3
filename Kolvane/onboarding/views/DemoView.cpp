/*
 * Shows the guest demo as a bar on top and one of three pages below it: starting, failed or the
 * chat. The model holds the phase; each phaseChanged leads to refresh(), which picks the page, and
 * the view's clicks go straight to the model. Showing the view starts the demo through
 * bootstrap(). The chat page is built when the chatting phase is first handled and is then kept.
 * It depends on the model, so the destructor removes it before the model goes.
 */
#include "onboarding/views/DemoView.h"

#include "chat/views/ChatView.h"
#include "chat/views/PasteableComposerField.h"
#include "chat/views/StandaloneChatView.h"
#include "onboarding/DemoModel.h"
#include "onboarding/views/FunnelText.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The bar's banner: three stars, the invitation and a chevron, the whole
// row tappable.
class DemoBanner : public QAbstractButton {
public:
    explicit DemoBanner(QWidget* parent)
        : QAbstractButton(parent) {
        setText(DemoView::tr("Demo \u00b7 save your plan to keep going"));
        setAccessibleName(DemoView::tr("Save your demo plan and continue"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(PulseFont::regular14());
        Appearance::current().followColorScheme(this);
    }
    QSize sizeHint() const override {
        // The extra 60 makes room for the stars, the gaps and the chevron drawn beside the text.
        return {fontMetrics().horizontalAdvance(text()) + 60, fontMetrics().height() + 16};
    }
    // Narrower than the full text on purpose, so the layout may shrink the banner on a small
    // window; the painting then shortens the text.
    QSize minimumSizeHint() const override { return {120, fontMetrics().height() + 16}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal midY = height() / 2.0;
        TemplateImage::paintSymbol(painter, QStringLiteral("sparkles"), QPointF(8, midY), 12,
                                   PulsePalette::color(PulseColor::PulseBlue));
        // paintSymbol() gets the stars' centre, x = 8, so the text starts after half a symbol box
        // and a gap of 8. If that box were 16 wide, the text would start at 8 + 8 + 8 = 24.
        const qreal textLeft = 8 + TemplateImage::symbolBox(12) / 2 + 8;
        const qreal chevron = TemplateImage::symbolBox(10);
        // The chevron's width and its gap of 8 are taken off first, so the chevron still fits when
        // the text is elided.
        QRectF textBox(textLeft, 0, width() - textLeft - chevron - 8, height());
        painter.setFont(font());
        painter.setPen(PulsePalette::color(PulseColor::PulseInk));
        const QString shown =
            fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width()));
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
        // Measured on the shortened text, so the chevron follows the last visible letter and does
        // not sit at the banner's right edge.
        const qreal textEnd = textLeft + fontMetrics().horizontalAdvance(shown);
        TemplateImage::paintSymbol(painter, QStringLiteral("chevron.right"),
                                   QPointF(textEnd + 8 + chevron / 2, midY), 10,
                                   PulsePalette::color(PulseColor::PulseInkSoft));
    }
};

class TopBar : public QWidget {
public:
    explicit TopBar(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("DemoTopBar"));
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseSurface));
        // The separator takes the bottom pixel row; the bar's layout leaves that row free with its
        // bottom margin of 1.
        painter.fillRect(QRect(0, height() - 1, width(), 1),
                         PulsePalette::color(PulseColor::PulseLine));
    }
};

// The failure's Continue: a 52-point accent bar without the haptic of the
// funnel's own button.
class ContinueBar : public QAbstractButton {
public:
    explicit ContinueBar(QWidget* parent)
        : QAbstractButton(parent) {
        setText(DemoView::tr("Continue"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        // The height is fixed and the width expands, so the 200 in sizeHint() is only a starting
        // width for the layout.
        setFixedHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Appearance::current().followColorScheme(this);
    }
    QSize sizeHint() const override { return {200, 52}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseBlue));
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
        painter.setFont(PulseFont::heavy17());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

class WarningSymbol : public QWidget {
public:
    explicit WarningSymbol(QWidget* parent)
        : QWidget(parent) {
        // A symbol box need not be a whole number; rounding up keeps the symbol's edge from being
        // cut off.
        const int side = qCeil(TemplateImage::symbolBox(22));
        setFixedSize(side, side);
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paintSymbol(painter, QStringLiteral("exclamationmark.triangle.fill"),
                                   QRectF(rect()).center(), 22,
                                   PulsePalette::color(PulseColor::PulseBad));
    }
};

} // namespace

DemoView::DemoView(std::unique_ptr<DemoModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("DemoView"));
    Appearance::current().followColorScheme(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new TopBar(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(14, 0, 14, 1);
    barRow->setSpacing(8);
    m_banner = new DemoBanner(bar);
    barRow->addWidget(m_banner, 1);
    auto* skip =
        new FunnelTextButton(tr("Skip"), PulseFont::regular14(), PulseColor::PulseInkSoft, bar);
    skip->setAccessibleName(tr("Skip the demo"));
    m_skip = skip;
    barRow->addWidget(m_skip);
    layout->addWidget(bar);

    // The stacked layout needs a widget of its own to sit in, and the stretch of 1 gives that
    // widget all the height under the bar.
    auto* contentHost = new QWidget(this);
    m_content = new QStackedLayout(contentHost);
    layout->addWidget(contentHost, 1);

    m_starting = new QWidget(contentHost);
    m_starting->setObjectName(QStringLiteral("DemoStarting"));
    auto* starting = new QVBoxLayout(m_starting);
    starting->setSpacing(12);
    starting->addStretch(1);
    starting->addWidget(new ActivitySpinner(PulseColor::PulseBlue, 1.0, m_starting), 0,
                        Qt::AlignHCenter);
    starting->addWidget(funnelLabel(tr("Starting your demo\u2026"), PulseFont::regular14(),
                                    PulseColor::PulseInkSoft, Qt::AlignCenter, m_starting));
    starting->addStretch(1);
    m_content->addWidget(m_starting);

    m_failed = new QWidget(contentHost);
    m_failed->setObjectName(QStringLiteral("DemoFailed"));
    auto* failed = new QVBoxLayout(m_failed);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(12);
    failed->addStretch(1);
    failed->addWidget(new WarningSymbol(m_failed), 0, Qt::AlignHCenter);
    // Created without text; refresh() fills in the model's error each time the failed phase is
    // shown.
    m_failedText = funnelLabel(QString(), PulseFont::regular17(), PulseColor::PulseInk,
                               Qt::AlignCenter, m_failed);
    m_failedText->setContentsMargins(24, 0, 24, 0);
    failed->addWidget(m_failedText);
    m_errorContinue = new ContinueBar(m_failed);
    auto* continueRow = new QHBoxLayout;
    continueRow->setContentsMargins(16, 8, 16, 0);
    continueRow->addWidget(m_errorContinue);
    failed->addLayout(continueRow);
    failed->addStretch(1);
    m_content->addWidget(m_failed);

    // The model is the context object of the click connections, so Qt drops them when it is
    // destroyed. That matters at teardown: the model is a member and goes before the base class
    // deletes the buttons.
    DemoModel* demo = m_model.get();
    connect(m_banner, &QAbstractButton::clicked, demo, [demo] { demo->bannerTapped(); });
    connect(m_skip, &QAbstractButton::clicked, demo, [demo] { demo->skipTapped(); });
    connect(m_errorContinue, &QAbstractButton::clicked, demo,
            [demo] { demo->errorContinueTapped(); });
    connect(demo, &DemoModel::phaseChanged, this, &DemoView::refresh);
    // The model may already be in a later phase, and no signal would tell of it, so the matching
    // page is picked once by hand.
    refresh();
}

// Order of teardown: the chat page here, then the members with the model, then the remaining child
// widgets in the QWidget destructor. Left to the last stage, the chat page would outlive the
// stores it uses. If no chat was ever built, the delete does nothing.
DemoView::~DemoView() {
    // The chat screen's model points into the demo's stores: it goes first.
    delete m_chat.data();
}

void DemoView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}

void DemoView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs at each show event, and Qt also sends one when a minimised window is restored, so
    // bootstrap() can be called more than once in a view's life.
    m_model->bootstrap();
}

void DemoView::refresh() {
    switch (m_model->phase()) {
    case DemoModel::Phase::starting:
        m_content->setCurrentWidget(m_starting);
        break;
    case DemoModel::Phase::failed:
        // A missing error leaves the label blank, while the symbol and the Continue button still
        // show.
        m_failedText->setText(m_model->bootstrapError().value_or(QString()));
        m_content->setCurrentWidget(m_failed);
        break;
    case DemoModel::Phase::chatting:
        // Built once: a later return to the chatting phase finds this page again with its
        // contents, instead of starting a second chat.
        if (!m_chat) {
            // If the model gives no screen, m_chat stays null and the current page stays up; the
            // next refresh() in this phase tries again.
            if (std::unique_ptr<ChatScreenModel> screen = m_model->makeChatScreen()) {
                m_chat = new StandaloneChatView(std::move(screen), m_model->makeDayHost(), nullptr,
                                                m_content->parentWidget());
                m_content->addWidget(m_chat);
                // Made the current page before the focus is set, because a widget on a hidden page
                // cannot take the keyboard focus at once.
                m_content->setCurrentWidget(m_chat);
                // The demo is a chat: the user can type at once.
                if (PasteableComposerField* field = m_chat->chat()->field())
                    field->setFocus(Qt::OtherFocusReason);
            }
        }
        if (m_chat)
            m_content->setCurrentWidget(m_chat);
        break;
    }
}
