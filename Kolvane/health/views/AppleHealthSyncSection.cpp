/*
 * Lays out the sync block once and then mirrors its model: a click on the switch is passed on as a
 * request, and the model's change signal brings the result back through sync(). Busy state, switch
 * position and hint are read from the model each time, so the widgets hold no state of their own.
 * Colours are applied separately, at construction and again when the colour scheme changes.
 */
#include "health/views/AppleHealthSyncSection.h"

#include "health/AppleHealthSyncSectionModel.h"
#include "health/views/WeightSourceBadge.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"
#include "ui/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The section's heart, drawn at the screen's resolution.
class HeartSymbol : public QWidget {
public:
    explicit HeartSymbol(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is looked up at paint time, so a repaint is enough to follow a new colour
        // scheme.
        TemplateImage::paint(painter, WeightSourceBadge::symbolPath(QStringLiteral("heart.fill")),
                             QRectF(rect()), PulsePalette::color(PulseColor::PulseBad));
    }
};

} // namespace

AppleHealthSyncSection::AppleHealthSyncSection(AppleHealthSyncSectionModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("AppleHealthSyncSection"));
    // A model that comes without a parent is adopted and goes when this widget goes; one that has
    // an owner stays with it.
    if (!model->parent())
        model->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_header = new QLabel(tr("APPLE HEALTH"), this);
    m_header->setFont(PulseEyebrow::font());
    column->addWidget(m_header);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_heart = new HeartSymbol(this);
    row->addWidget(m_heart, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(tr("Sync weight with Health"), this);
    m_title->setFont(PulseFont::heavy15());
    m_detail = new QLabel(
        tr("Import weigh-ins from your scale and save the ones you log here back to Health."),
        this);
    m_detail->setFont(PulseFont::makeSystem(13, QFont::Normal));
    m_detail->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    // The texts take the spare width, which keeps the spinner or switch at the right edge.
    row->addLayout(texts, 1);
    m_spinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.8, this);
    m_switch = new ToggleSwitch(PulseColor::PulseBlue, this);
    m_switch->setObjectName(QStringLiteral("AppleHealthSyncSwitch"));
    m_switch->setAccessibleName(tr("Sync weight with Health"));
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_hint = new QLabel(tr("Allow Weight access for Kolvane in Settings \u203a Health \u203a Data "
                           "Access & Devices to sync."),
                        this);
    m_hint->setObjectName(QStringLiteral("AppleHealthSyncHint"));
    m_hint->setFont(PulseFont::makeSystem(13, QFont::Normal));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    // The switch shows the store's value; what the user sets is an attempt.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        m_model->setOn(on);
        sync();
    });
    connect(model, &AppleHealthSyncSectionModel::changed, this, &AppleHealthSyncSection::sync);
    applyColours();
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    sync();
}

void AppleHealthSyncSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show, not just the first, so the model hears each time the section comes back
    // into view.
    m_model->appear();
}

void AppleHealthSyncSection::sync() {
    const bool busy = m_model->busy();
    // Spinner and switch take turns in the same place, so the switch can't be clicked while the
    // model is busy.
    m_spinner->setVisible(busy);
    m_switch->setVisible(!busy);
    m_switch->setChecked(m_model->isEnabled());
    m_hint->setVisible(m_model->showDeniedHint());
}

// The style sheets hold the colour as fixed text, so they have to be written again for each
// scheme; the heart only needs a repaint.
void AppleHealthSyncSection::applyColours() {
    const auto ink = [](PulseColor c) {
        return QStringLiteral("color: %1;").arg(PulsePalette::color(c).name());
    };
    m_header->setStyleSheet(ink(PulseColor::PulseInkMute));
    m_title->setStyleSheet(ink(PulseColor::PulseInk));
    m_detail->setStyleSheet(ink(PulseColor::PulseInkMute));
    m_hint->setStyleSheet(ink(PulseColor::PulseInkSoft));
    m_heart->update();
}
