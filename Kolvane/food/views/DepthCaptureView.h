#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class ActivitySpinner;
class ARDepthSceneView;
class DepthCaptureModel;
class DepthResultConfirmModel;
class PulseLabel;
class QAbstractButton;
class QStackedLayout;

// The full-window camera screen that weighs the food on a plate: the camera
// with a framing box, one line of guidance, Measure, and the result sheet.
// With no camera access a panel replaces the camera. It never closes itself:
// its model says when the user used a weight or cancelled.
class DepthCaptureView : public QWidget {
    Q_OBJECT
public:
    // The model must outlive the view.
    explicit DepthCaptureView(DepthCaptureModel& model, QWidget* parent = nullptr);
    ~DepthCaptureView() override;

    // The side of the framing box in an area of `size`.
    static qreal boxSide(QSizeF size) { return 0.72 * std::min(size.width(), size.height()); }

    // Shows the screen over the whole of `presenter`'s window, owning the
    // model; the screen closes when the model reports a used weight or a
    // cancel (after the model's other listeners have heard it). Escape cancels.
    static QDialog* present(std::unique_ptr<DepthCaptureModel> model, QWidget* presenter);

    QAbstractButton* measureButton() const { return m_measure; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    PulseLabel* guidanceLabel() const { return m_guidance; }
    QWidget* permissionPanel() const { return m_permission; }
    QDialog* confirmSheet() const { return m_confirm; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyState();
    void applyConfirm(bool shown);

    DepthCaptureModel& m_model;
    QStackedLayout* m_pages;
    QWidget* m_capture;
    ARDepthSceneView* m_scene = nullptr;
    QWidget* m_permission;
    PulseLabel* m_guidance;
    ActivitySpinner* m_statusSpinner;
    QWidget* m_statusSymbol;
    QAbstractButton* m_measure;
    QAbstractButton* m_cancel;
    std::unique_ptr<DepthResultConfirmModel> m_confirmModel;
    QPointer<QDialog> m_confirm;
};
