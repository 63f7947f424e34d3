/*
 * Hosts the three input forms, the submit button and the error banner, and lays a camera or
 * depth-capture widget over them on request. The forms and buttons write to the model; its signals
 * run the three refresh methods, each of which rereads the model's state. Submitting goes directly
 * to the model, so this view learns of progress and errors only through those signals. Covers are
 * handled by showCover() and closeCover(), which keep at most one open and tracked in m_cover.
 */
#include "food/views/EstimateInputView.h"

#include "food/EstimateFlowModel.h"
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
    // The line is painted second because it lies over the top pixel row of the background.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ThemedColor(PulseColor::PulseSheet).resolve());
        painter.fillRect(QRect(0, 0, width(), 1), ThemedColor(PulseColor::PulseLineSoft).resolve());
    }
};

} // namespace

EstimateInputView::EstimateInputView(EstimateFlowModel* model, Hosted hosted, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_hosted(std::move(hosted)) {
    setObjectName(QStringLiteral("EstimateInputView"));
    const auto [frame, content, column] = EstimateViewPieces::scrollingColumn(this);
    m_content = column;

    m_modePicker = new EstimateSegmentedPicker({tr("Ingredients"), tr("Description"), tr("Photo")},
                                               tr("Input mode"), content);
    // The segment's index is cast straight to the mode, so the titles must be in the order of the
    // EstimateInputMode values. The forms below are added in that same order, as refreshMode()
    // uses one index for both.
    connect(m_modePicker, &EstimateSegmentedPicker::chosen, this,
            [this](int index) { m_model->setMode(static_cast<EstimateInputMode>(index)); });
    m_content->addWidget(m_modePicker);

    m_forms = new QStackedWidget(content);
    m_forms->addWidget(new EstimateIngredientsForm(m_model, m_forms));
    m_forms->addWidget(new EstimateDescriptionForm(m_model, m_forms));
    m_forms->addWidget(new EstimatePhotoForm(m_model, m_hosted.pickPhoto, m_forms));
    m_content->addWidget(m_forms);
    m_content->addStretch(1);

    auto* bar = new SubmitBar(this);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(16, 12, 16, 12);
    m_submit = new EstimateBarButton({{}, PulseFont::heavy17()}, bar);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &QAbstractButton::clicked, m_model, &EstimateFlowModel::submit);
    barLayout->addWidget(m_submit);
    // Added to the outer frame, not to the column, so the bar stays put while the content scrolls.
    frame->addWidget(bar);

    connect(m_model, &EstimateFlowModel::errorStateChanged, this,
            &EstimateInputView::refreshBanner);
    connect(m_model, &EstimateFlowModel::modeChanged, this, &EstimateInputView::refreshMode);
    // These are the changes after which the title, the busy state or the permission to submit may
    // differ. One slot rereads all of it, whichever signal came.
    for (auto signal :
         {&EstimateFlowModel::modeChanged, &EstimateFlowModel::busyChanged,
          &EstimateFlowModel::payloadChanged, &EstimateFlowModel::descriptionTextChanged,
          &EstimateFlowModel::pickedImageChanged})
        connect(m_model, signal, this, &EstimateInputView::refreshSubmit);
    // The signals report only later changes, so the state the model already has is read once here.
    refreshBanner();
    refreshMode();
    refreshSubmit();
    Appearance::current().followColorScheme(this);
}

// A cover that is a window of its own may have no parent that would delete it, so it is removed
// here. One shown inside the view is left to the normal deletion of children.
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
    // follow() returns a banner only when it has just made one, so each banner is connected once,
    // however often its error changes.
    if (EstimateErrorBanner* made =
            EstimateErrorBanner::follow(m_banner, m_content, m_model->errorState())) {
        // The banner's action closes the whole flow, whatever its title says.
        connect(made, &EstimateErrorBanner::actionRequested, this,
                &EstimateInputView::closeRequested);
        connect(made, &EstimateErrorBanner::dismissed, m_model, &EstimateFlowModel::clearError);
    }
}

// A stacked layout asks for the height of its tallest page, but counts an ignored vertical policy
// as zero. With forms 600, 200 and 300 high, the second mode would otherwise take 600 instead of
// 200.
void EstimateInputView::refreshMode() {
    const int index = static_cast<int>(m_model->mode());
    m_modePicker->setCurrent(index);
    m_forms->setCurrentIndex(index);
    // The stack is as tall as the form shown.
    for (int i = 0; i < m_forms->count(); ++i)
        m_forms->widget(i)->setSizePolicy(
            QSizePolicy::Preferred, i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_forms->adjustSize();
}

void EstimateInputView::refreshSubmit() {
    const bool can = m_model->canSubmit();
    const bool busy = m_model->isSubmitting();
    // Starting from the present look keeps the font and changes only title, busy state and fill.
    EstimateBarButton::Look look = m_submit->look();
    look.title = submitTitle(m_model->usesAnalysis(), busy);
    look.busy = busy;
    // The fill depends on canSubmit() alone, whereas the button is enabled only when no submission
    // is running. A busy button can therefore keep its blue fill while it takes no clicks.
    look.fill = can ? ThemedColor(PulseColor::PulseBlue) : ThemedColor(PulseColor::PulseSurface3);
    m_submit->setLook(look);
    m_submit->setEnabled(can && !busy);
}

// Returns false when the host's function gives no widget, and nothing is shown then. Without such
// a function the built-in CameraPicker is used.
bool EstimateInputView::presentCamera() {
    // The camera may call back after this view is gone. The guard is tested before anything is
    // reached through the captured this pointer.
    auto onCapture = [this, guard = QPointer<EstimateInputView>(this)](const QImage& image) {
        if (!guard)
            return;
        m_model->setPickedImage(image);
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

// Unlike the camera there is no built-in fallback: without a function from the host the answer is
// false.
bool EstimateInputView::presentDepthCapture() {
    if (!m_hosted.depthCapture)
        return false;
    auto onUse = [this, guard = QPointer<EstimateInputView>(this)](double grams, double volumeMl) {
        if (!guard)
            return;
        m_model->applyDepthMeasurement(grams, volumeMl);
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

// Closes an earlier cover first, so that it is not left open and untracked. Only a cover inside
// the view is fitted to it and raised; a window keeps its own geometry.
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
    // Cleared before hiding, so a cancel callback set off by hide() finds no cover and returns at
    // the check above.
    m_cover = nullptr;
    // The cover may be closing from its own handler.
    cover->hide();
    cover->deleteLater();
}

void EstimateInputView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A cover inside the view is not in a layout, so it has to be resized by hand.
    if (m_cover && !m_cover->isWindow())
        m_cover->setGeometry(rect());
}

void EstimateInputView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseBg).resolve());
}
