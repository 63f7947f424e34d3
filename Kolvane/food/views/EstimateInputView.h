#pragma once

#include "food/views/EstimatePhotoForm.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class EstimateBarButton;
class EstimateErrorBanner;
class EstimateFlowModel;
class EstimateSegmentedPicker;
class QStackedWidget;
class QVBoxLayout;

// The first step of the food-estimate flow: the mode picker, the current
// mode's form and the submit bar, with the flow's error above them.
// Everything the user enters lives in the flow's model.
class EstimateInputView : public QWidget {
    Q_OBJECT

public:
    // What the screen can cover itself with, filled by whoever builds it.
    struct Hosted {
        // One photo from the user's files; none: a file dialog.
        EstimatePhotoForm::PickPhoto pickPhoto;
        // The camera, given where its photo or its cancel goes; none: the
        // camera picker.
        std::function<QWidget*(std::function<void(const QImage&)> onCapture,
                               std::function<void()> onCancel, QWidget* parent)>
            camera;
        // The depth capture of the plate, given where an accepted weight
        // (grams, then millilitres) or a cancel goes; none: not offered.
        std::function<QWidget*(std::function<void(double, double)> onUse,
                               std::function<void()> onCancel, QWidget* parent)>
            depthCapture;
    };

    EstimateInputView(EstimateFlowModel* model, Hosted hosted, QWidget* parent = nullptr);
    ~EstimateInputView() override;

    // "Estimate macros" or "Analyze", and "Estimating" or "Analyzing" while
    // a submission runs.
    static QString submitTitle(bool usesAnalysis, bool submitting);

    EstimateBarButton* submitButton() const { return m_submit; }
    EstimateSegmentedPicker* modePicker() const { return m_modePicker; }
    // Covers the screen with the camera or the depth capture; false when
    // that is not offered. No control of the screen calls them.
    bool presentCamera();
    bool presentDepthCapture();
    QWidget* cover() const { return m_cover; }

signals:
    // The flow should close (a banner's action).
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshBanner();
    void refreshMode();
    void refreshSubmit();
    void showCover(QWidget* cover);
    void closeCover();

    EstimateFlowModel* m_model;
    Hosted m_hosted;
    QVBoxLayout* m_content;
    EstimateErrorBanner* m_banner = nullptr;
    EstimateSegmentedPicker* m_modePicker;
    QStackedWidget* m_forms;
    EstimateBarButton* m_submit;
    QPointer<QWidget> m_cover;
};
