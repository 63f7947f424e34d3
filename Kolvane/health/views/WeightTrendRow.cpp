/*
 * Shows the model's latest weight as one clickable line, or a hint in its place when there are no
 * weights. Both faces are built once and stacked; sync() reads the model, picks the face and
 * decides whether the row can be clicked, while applyColours() only restyles the labels. The
 * constructor runs both once, after all the labels exist.
 */
#include "health/views/WeightTrendRow.h"

#include "health/WeightTrendRowModel.h"
#include "health/views/WeightSourceBadge.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>

WeightTrendRow::WeightTrendRow(WeightTrendRowModel* model, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("WeightTrendRow"));
    // A model without a parent is adopted and goes with the row; one with a parent keeps its owner
    // and must outlive the row, which holds a plain pointer.
    if (!model->parent())
        model->setParent(this);
    m_filled = new QWidget(this);
    // The faces cover the whole button, so they must let the mouse through for the button itself
    // to see the click.
    m_filled->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(m_filled);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(8);
    m_caption = new QLabel(m_filled);
    m_caption->setFont(PulseFont::makeSystem(13, QFont::Normal));
    m_latest = new QLabel(m_filled);
    m_latest->setObjectName(QStringLiteral("WeightTrendRowLatest"));
    m_latest->setFont(
        PulseFont::makeSystemVariant(14, PulseFont::heavy, PulseFont::Variant::monospacedDigits));
    m_change = new QLabel(m_filled);
    m_change->setObjectName(QStringLiteral("WeightTrendRowChange"));
    m_change->setFont(PulseFont::makeSystem(13, QFont::Normal));
    m_badge = new WeightSourceBadge(std::nullopt, true, m_filled);
    m_chevron = new QLabel(QStringLiteral("\u203a"), m_filled);
    m_chevron->setFont(PulseFont::makeSystem(15, PulseFont::semibold));
    row->addWidget(m_caption, 0, Qt::AlignBaseline);
    row->addWidget(m_latest, 0, Qt::AlignBaseline);
    row->addStretch(1);
    row->addWidget(m_change, 0, Qt::AlignBaseline);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);

    m_empty = new QLabel(tr("Log your weight to see your trend"), this);
    m_empty->setObjectName(QStringLiteral("WeightTrendRowEmpty"));
    m_empty->setFont(PulseFont::regular14());
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_empty->setContentsMargins(0, 6, 0, 6);
    auto* faces = new QStackedLayout(this);
    faces->setStackingMode(QStackedLayout::StackOne);
    faces->addWidget(m_filled);
    faces->addWidget(m_empty);

    // Asks the model at the moment of the click, rather than relying on the enabled state that
    // sync() last set.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_model->hasWeights())
            emit opened();
    });
    connect(model, &WeightTrendRowModel::changed, this, &WeightTrendRow::sync);
    applyColours();
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    sync();
}

void WeightTrendRow::sync() {
    const bool filled = m_model->hasWeights();
    // The cast holds because the constructor installs a QStackedLayout on the row; another layout
    // type there would break it.
    static_cast<QStackedLayout*>(layout())->setCurrentWidget(filled ? m_filled : m_empty);
    setEnabled(filled);
    setCursor(filled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(filled ? Qt::StrongFocus : Qt::NoFocus);
    m_latest->setText(m_model->latestText());
    m_change->setText(m_model->changeText());
    m_change->setVisible(!m_model->changeText().isEmpty());
    m_caption->setText(m_model->captionText());
    m_badge->setSource(m_model->latestSource());
    // Child labels don't name the button for screen readers, so the name joins caption, weight
    // and, after a comma, the change if there is one.
    QString name = filled ? m_model->captionText() + QLatin1Char(' ') + m_model->latestText()
                          : m_empty->text();
    if (!m_model->changeText().isEmpty())
        name += QStringLiteral(", ") + m_model->changeText();
    setAccessibleName(name);
    setAccessibleDescription(filled ? tr("Opens the full weight trend") : QString());
}

void WeightTrendRow::applyColours() {
    const auto ink = [](PulseColor c) {
        return QStringLiteral("color: %1;").arg(PulsePalette::color(c).name());
    };
    m_caption->setStyleSheet(ink(PulseColor::PulseInkSoft));
    m_latest->setStyleSheet(ink(PulseColor::PulseInk));
    m_change->setStyleSheet(ink(PulseColor::PulseInkSoft));
    m_chevron->setStyleSheet(ink(PulseColor::PulseInkMute));
    m_empty->setStyleSheet(ink(PulseColor::PulseInkMute));
}

// QAbstractButton leaves this pure virtual, so it has to exist; the child labels do the drawing.
void WeightTrendRow::paintEvent(QPaintEvent*) {}
