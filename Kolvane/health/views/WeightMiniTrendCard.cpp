/*
 * Shows a weight trend card with two stacked faces, one holding the header labels and chart and
 * one holding a hint, and lets the model decide which is up. Each changed signal from the model
 * runs sync(), which rewrites the labels, chart, cursor and focus policy in one pass. showEvent()
 * finds out whether a slot is connected to `opened`, and the mouse and key handlers need both that
 * flag and the filled face before they emit it. Colours take a separate path, set at construction
 * and again when the colour scheme changes.
 */
#include "health/views/WeightMiniTrendCard.h"

#include "health/WeightMiniTrendModel.h"
#include "health/views/WeightTrendChart.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

WeightMiniTrendCard::WeightMiniTrendCard(WeightMiniTrendModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("WeightMiniTrendCard"));
    // Only a model without a parent is adopted and then deleted with the card. One that belongs to
    // another object must outlive the card, which keeps a plain pointer to it.
    if (!model->parent())
        model->setParent(this);
    setAccessibleName(tr("Weight trend"));

    m_filled = new QWidget(this);
    auto* column = new QVBoxLayout(m_filled);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    m_eyebrow = new QLabel(tr("WEIGHT TREND"), m_filled);
    m_eyebrow->setFont(PulseEyebrow::font());
    m_latest = new QLabel(m_filled);
    m_latest->setObjectName(QStringLiteral("WeightMiniTrendLatest"));
    m_latest->setFont(
        PulseFont::makeSystemVariant(14, QFont::Black, PulseFont::Variant::monospacedDigits));
    m_change = new QLabel(m_filled);
    m_change->setObjectName(QStringLiteral("WeightMiniTrendChange"));
    m_change->setFont(
        PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospaced));
    m_chevron = new QLabel(QStringLiteral("›"), m_filled);
    m_chevron->setFont(PulseFont::makeSystem(15, QFont::DemiBold));
    header->addWidget(m_eyebrow, 0, Qt::AlignBaseline);
    header->addStretch(1);
    header->addWidget(m_latest, 0, Qt::AlignBaseline);
    header->addWidget(m_change, 0, Qt::AlignBaseline);
    header->addWidget(m_chevron, 0, Qt::AlignBaseline);
    column->addLayout(header);
    m_chart = new WeightTrendChart(true, m_filled);
    m_chart->setFixedHeight(96);
    column->addWidget(m_chart);

    m_empty = new QWidget(this);
    auto* row = new QHBoxLayout(m_empty);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    m_emptyText = new QLabel(tr("Log a few weigh-ins to see your trend"), m_empty);
    m_emptyText->setObjectName(QStringLiteral("WeightMiniTrendEmpty"));
    m_emptyText->setFont(PulseFont::regular14());
    row->addWidget(m_emptyText);
    row->addStretch(1);

    // The stack is the only record of which face is up: showsTrend() asks it for the current
    // widget instead of keeping a flag.
    m_faces = new QStackedLayout(this);
    m_faces->addWidget(m_filled);
    m_faces->addWidget(m_empty);

    connect(model, &WeightMiniTrendModel::changed, this, &WeightMiniTrendCard::sync);
    applyColours();
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    // Fills the card before its first show. m_opens is still false here, so the card has an arrow
    // cursor and takes no focus until showEvent() has run.
    sync();
}

bool WeightMiniTrendCard::showsTrend() const {
    return m_faces->currentWidget() == m_filled;
}

void WeightMiniTrendCard::sync() {
    const bool trend = m_model->hasTrend();
    m_faces->setCurrentWidget(trend ? m_filled : m_empty);
    // Cursor and focus policy follow the same two conditions the input handlers test, so the card
    // does not look clickable or take a Tab stop when it would do nothing.
    setCursor(trend && m_opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(trend && m_opens ? Qt::StrongFocus : Qt::NoFocus);
    m_latest->setText(m_model->latestText());
    // Hidden labels drop out of the header layout together with their spacing, while an empty
    // visible one would leave a gap.
    m_latest->setVisible(m_model->latest().has_value());
    m_change->setText(m_model->weekChangeText());
    m_change->setVisible(!m_model->weekChangeText().isEmpty());
    m_chart->setPoints(m_model->points(), WeightRange::month, m_model->windowEnd());
}

// A style sheet holds the colour as fixed text, so it has to be rebuilt on each scheme change. The
// background is not in a style sheet: paintEvent() looks it up afresh, and update() is what makes
// it do so.
void WeightMiniTrendCard::applyColours() {
    const auto ink = [](PulseColor c) {
        return QStringLiteral("color: %1;").arg(PulsePalette::color(c).name());
    };
    m_eyebrow->setStyleSheet(ink(PulseColor::PulseInkMute));
    m_latest->setStyleSheet(ink(PulseColor::PulseInk));
    m_change->setStyleSheet(ink(PulseColor::PulseInkSoft));
    m_chevron->setStyleSheet(ink(PulseColor::PulseInkMute));
    m_emptyText->setStyleSheet(ink(PulseColor::PulseInkMute));
    update();
}

// The connection test is made only here, so connect to `opened` before the card is shown; a later
// connection counts from the next show.
void WeightMiniTrendCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The card offers to open the trend only where a host shows it.
    m_opens = isSignalConnected(QMetaMethod::fromSignal(&WeightMiniTrendCard::opened));
    m_chevron->setVisible(m_opens);
    setAccessibleDescription(m_opens ? tr("Opens the full weight trend") : QString());
    // Runs again because the cursor and focus policy depend on m_opens, which may just have
    // changed.
    sync();
    m_model->appear();
}

void WeightMiniTrendCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(path, PulsePalette::color(PulseColor::PulseSurface));
}

// The release point must lie inside the card, so a press that is dragged off and let go elsewhere
// opens nothing.
void WeightMiniTrendCard::mouseReleaseEvent(QMouseEvent* event) {
    if (m_opens && showsTrend() && rect().contains(event->position().toPoint())) {
        Haptics::selectionChanged();
        // The focus widget is the application's, often a text field outside this card, and may be
        // null. It gives up the focus before the host reacts to `opened`.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        emit opened();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void WeightMiniTrendCard::keyPressEvent(QKeyEvent* event) {
    if (m_opens && showsTrend() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
        emit opened();
        return;
    }
    QWidget::keyPressEvent(event);
}
