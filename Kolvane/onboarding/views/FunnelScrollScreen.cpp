/*
 * Lays a full-size scroll area and a bottom bar over each other as siblings instead of as rows of
 * one layout, so the column stays visible through the bar's gradient. Their geometry is set by
 * hand in placeBar(), which runs on each resize and whenever the bar's own layout reports a
 * change. The bar's measured height then becomes the column's bottom margin, which keeps the two
 * in step as buttons are added or the width changes.
 */
#include "onboarding/views/FunnelScrollScreen.h"

#include "ui/Appearance.h"
#include "ui/PulsePalette.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The pinned bar's background: the screen colour fading in from the top.
class FadeBar : public QWidget {
public:
    explicit FadeBar(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("PinnedActions"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor bg = PulsePalette::color(PulseColor::PulseBg);
        QLinearGradient gradient(0, 0, 0, height());
        QColor clear = bg;
        clear.setAlphaF(0);
        QColor half = bg;
        half.setAlphaF(0.85);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(0.5, half);
        gradient.setColorAt(1, bg);
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

FunnelScrollScreen::FunnelScrollScreen(QWidget* parent)
    : QWidget(parent) {
    Appearance::current().followColorScheme(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_scroll->setWidget(m_content);
    // The screen paints its own background under the column.
    m_content->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    m_bar = new FadeBar(this);
    m_barLayout = new QVBoxLayout(m_bar);
    // Room above the buttons for the fade.
    m_barLayout->setContentsMargins(16, 28, 16, 16);
    m_barLayout->setSpacing(12);
    // Buttons put into the bar after construction change its height without resizing the screen.
    // The LayoutRequest that Qt posts to the bar is how eventFilter() learns of it.
    m_bar->installEventFilter(this);
}

void FunnelScrollScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}

void FunnelScrollScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBar();
}

bool FunnelScrollScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_bar && event->type() == QEvent::LayoutRequest)
        placeBar();
    // The event is only observed: the base filter returns false, so it still reaches the bar and
    // its layout.
    return QWidget::eventFilter(watched, event);
}

void FunnelScrollScreen::placeBar() {
    m_scroll->setGeometry(rect());
    // Buttons that wrap their text get taller as the screen narrows, so the width has to go into
    // the measurement. One 52-point button gives 28 + 52 + 16 = 96; two give 28 + 52 + 12 + 52 +
    // 16 = 160.
    const int height = m_barLayout->hasHeightForWidth() ? m_barLayout->heightForWidth(width())
                                                        : m_barLayout->sizeHint().height();
    m_bar->setGeometry(0, this->height() - height, width(), height);
    m_bar->raise();
    // Changing the margins makes the column lay itself out again, so an unchanged height skips it.
    // The initial -1 matches no real height, so the first pass sets the margin.
    if (height != m_barHeight) {
        m_barHeight = height;
        // The column's end scrolls clear of the bar.
        m_column->setContentsMargins(0, 0, 0, height);
    }
}
