#pragma once

#include <QWidget>

class DepthCaptureModel;

// The camera behind the capture screen: runs the capture's session while it is
// shown and pauses it when hidden or gone. The session draws no picture on
// this platform, so the scene is black.
class ARDepthSceneView : public QWidget {
    Q_OBJECT
public:
    explicit ARDepthSceneView(DepthCaptureModel& model, QWidget* parent = nullptr);
    ~ARDepthSceneView() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DepthCaptureModel& m_model;
    bool m_running = false;
};
