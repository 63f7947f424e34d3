/*
 * m_running pairs each runSession made here with one pauseSession, whether hiding or destruction
 * comes first; the model is held by reference and must outlive the view.
 */
#include "food/views/ARDepthSceneView.h"

#include "food/DepthCaptureModel.h"

#include <QPainter>

ARDepthSceneView::ARDepthSceneView(DepthCaptureModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    // With this attribute Qt does not clear the background, so paintEvent has to fill it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ARDepthSceneView::~ARDepthSceneView() {
    if (m_running)
        m_model.pauseSession();
}

void ARDepthSceneView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_running) {
        m_running = true;
        m_model.runSession();
    }
}

void ARDepthSceneView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_running) {
        m_running = false;
        m_model.pauseSession();
    }
}

void ARDepthSceneView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}
