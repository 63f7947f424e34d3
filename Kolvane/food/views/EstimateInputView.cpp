#include "food/views/EstimateInputView.h"

#include "food/EstimateFoodStore.h"
#include "food/views/EstimateDescriptionForm.h"
#include "food/views/EstimateErrorBanner.h"
#include "food/views/EstimateIngredientsForm.h"
#include "food/views/EstimateViewPieces.h"
#include "ui/Appearance.h"
#include "ui/CameraPicker.h"
#include "ui/PulseFont.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The bar under the scrolling content.
class SubmitBar : public QWidget {
public:
    explicit SubmitBar(QWidget* parent)
        : QWidget(parent) {
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ThemedColor(PulseColor::PulseSheet).resolve());
        painter.fillRect(QRect(0, 0, width(), 1), ThemedColor(PulseColor::PulseLineSoft).resolve());
    }
};

} // namespace

EstimateInputView::EstimateInputView(EstimateFoodStore* store, Hosted hosted, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_hosted(std::move(hosted)) {
    setObjectName(QStringLiteral("EstimateInputView"));
    const auto [frame, content, column] = EstimateViewPieces::scrollingColumn(this);
    m_content = column;

    m_modePicker = new EstimateSegmentedPicker({tr("Ingredients"), tr("Description"), tr("Photo")},
                                               tr("Input mode"), content);
    connect(m_modePicker, &EstimateSegmentedPicker::chosen, this,
            [this](int index) { m_store->setMode(static_cast<EstimateInputMode>(index)); });
    m_content->addWidget(m_modePicker);

    m_forms = new QStackedWidget(content);
    m_forms->addWidget(new EstimateIngredientsForm(m_store, m_forms));
    m_forms->addWidget(new EstimateDescriptionForm(m_store, m_forms));
    m_forms->addWidget(new EstimatePhotoForm(m_store, m_hosted.pickPhoto, m_forms));
    m_content->addWidget(m_forms);
    m_content->addStretch(1);

    auto* bar = new SubmitBar(this);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(16, 12, 16, 12);
    m_submit = new EstimateBarButton({{}, PulseFont::heavy17()}, bar);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &QAbstractButton::clicked, this, [this] {
        // The run belongs to the store: it goes on if the screen goes.
        if (m_store->usesAnalysis())
            m_store->analyzeAndPropose();
        else
            m_store->propose();
    });
    barLayout->addWidget(m_submit);
    frame->addWidget(bar);

    connect(m_store, &EstimateFoodStore::errorStateChanged, this,
            &EstimateInputView::refreshBanner);
    connect(m_store, &EstimateFoodStore::modeChanged, this, &EstimateInputView::refreshMode);
    for (auto signal :
         {&EstimateFoodStore::modeChanged, &EstimateFoodStore::busyChanged,
          &EstimateFoodStore::payloadChanged, &EstimateFoodStore::descriptionTextChanged,
          &EstimateFoodStore::pickedImageChanged})
        connect(m_store, signal, this, &EstimateInputView::refreshSubmit);
    refreshBanner();
    refreshMode();
    refreshSubmit();
    Appearance::current().followColorScheme(this);
}

EstimateInputView::~EstimateInputView() {
    if (m_cover && m_cover->isWindow())
        delete m_cover.data();
}

QString EstimateInputView::submitTitle(bool usesAnalysis, bool submitting) {
    if (usesAnalysis)
        return submitting ? tr("Analyzing") : tr("Analyze");
    return submitting ? tr("Estimating") : tr("Estimate macros");
}

void EstimateInputView::refreshBanner() {
    if (EstimateErrorBanner* made = EstimateErrorBanner::follow(m_banner, m_content, *m_store))
        connect(made, &EstimateErrorBanner::actionRequested, this,
                &EstimateInputView::closeRequested);
}

void EstimateInputView::refreshMode() {
    const int index = static_cast<int>(m_store->mode());
    m_modePicker->setCurrent(index);
    m_forms->setCurrentIndex(index);
    // The stack is as tall as the form shown.
    for (int i = 0; i < m_forms->count(); ++i)
        m_forms->widget(i)->setSizePolicy(
            QSizePolicy::Preferred, i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_forms->adjustSize();
}

void EstimateInputView::refreshSubmit() {
    const bool can = m_store->canSubmit();
    const bool busy = m_store->isSubmitting();
    EstimateBarButton::Look look = m_submit->look();
    look.title = submitTitle(m_store->usesAnalysis(), busy);
    look.busy = busy;
    look.fill = can ? ThemedColor(PulseColor::PulseBlue) : ThemedColor(PulseColor::PulseSurface3);
    m_submit->setLook(look);
    m_submit->setEnabled(can && !busy);
}

bool EstimateInputView::presentCamera() {
    auto onCapture = [this, guard = QPointer<EstimateInputView>(this)](const QImage& image) {
        if (!guard)
            return;
        m_store->setPickedImage(image);
        closeCover();
    };
    auto onCancel = [this, guard = QPointer<EstimateInputView>(this)] {
        if (guard)
            closeCover();
    };
    QWidget* camera = m_hosted.camera ? m_hosted.camera(onCapture, onCancel, this)
                                      : new CameraPicker({onCapture, onCancel}, this);
    if (!camera)
        return false;
    showCover(camera);
    return true;
}

bool EstimateInputView::presentDepthCapture() {
    if (!m_hosted.depthCapture)
        return false;
    auto onUse = [this, guard = QPointer<EstimateInputView>(this)](double grams, double volumeMl) {
        if (!guard)
            return;
        m_store->applyDepthMeasurement(grams, volumeMl);
        closeCover();
    };
    auto onCancel = [this, guard = QPointer<EstimateInputView>(this)] {
        if (guard)
            closeCover();
    };
    QWidget* depth = m_hosted.depthCapture(onUse, onCancel, this);
    if (!depth)
        return false;
    showCover(depth);
    return true;
}

void EstimateInputView::showCover(QWidget* cover) {
    closeCover();
    m_cover = cover;
    if (!cover->isWindow()) {
        cover->setGeometry(rect());
        cover->raise();
    }
    cover->show();
}

void EstimateInputView::closeCover() {
    if (!m_cover)
        return;
    QWidget* cover = m_cover;
    m_cover = nullptr;
    // The cover may be closing from its own handler.
    cover->hide();
    cover->deleteLater();
}

void EstimateInputView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_cover && !m_cover->isWindow())
        m_cover->setGeometry(rect());
}

void EstimateInputView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseBg).resolve());
}
