#include "food/views/ARDepthSceneView.h"

#include "food/DepthCaptureStore.h"

#include <QPainter>

ARDepthSceneView::ARDepthSceneView(DepthCaptureStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ARDepthSceneView::~ARDepthSceneView() {
    if (m_running)
        m_store.pauseSession();
}

void ARDepthSceneView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_running) {
        m_running = true;
        m_store.runSession();
    }
}

void ARDepthSceneView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_running) {
        m_running = false;
        m_store.pauseSession();
    }
}

void ARDepthSceneView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}
