#pragma once

#include <QWidget>

class DepthCaptureStore;

// The camera behind the capture screen: runs the store's session while it is
// shown and pauses it when hidden or gone. The session draws no picture on
// this platform, so the scene is black.
class ARDepthSceneView : public QWidget {
    Q_OBJECT
public:
    explicit ARDepthSceneView(DepthCaptureStore& store, QWidget* parent = nullptr);
    ~ARDepthSceneView() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DepthCaptureStore& m_store;
    bool m_running = false;
};
