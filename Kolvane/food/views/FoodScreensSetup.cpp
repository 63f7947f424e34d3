/*
 * Registers the factory that builds the food-estimate flow for the shell's estimate sheet. Nothing
 * is built at registration: each call makes a fresh flow model from the day's context and moves it
 * into a new view. A nested factory does the same for the depth capture.
 */
#include "food/views/FoodScreensSetup.h"

#include "food/DepthCaptureModel.h"
#include "food/FoodScreens.h"
#include "food/views/DepthCaptureView.h"
#include "food/views/EstimateFlowView.h"
#include "shell/ShellScreens.h"

#include <QDialog>

void setupFoodScreens(ShellScreensFor<ShellDayContext> screens, FoodScreens& food,
                      std::function<void()> historyChanged) {
    // The factories keep this pointer, not a copy, so the FoodScreens object must outlive the
    // registration.
    FoodScreens* models = &food;
    screens.set(
        ShellSheet::estimate,
        [models, historyChanged](const ShellDayContext& context, QWidget* parent) -> QWidget* {
            std::unique_ptr<EstimateFlowModel> flow = models->makeEstimateFlow(
                context.date, &context.dayState, context.reloadViewedDay, historyChanged);
            // The depth capture the input screen can cover itself with; no
            // control opens it, as no device here measures depth.
            EstimateInputView::Hosted hosted;
            hosted.depthCapture = [models](std::function<void(double, double)> onUse,
                                           std::function<void()> onCancel,
                                           QWidget* presenter) -> QWidget* {
                std::unique_ptr<DepthCaptureModel> model = models->makeDepthCapture();
                // Both connections are made before the model is moved into present(), after which
                // this pointer is null. With the presenter as context, they end when it is
                // destroyed.
                QObject::connect(
                    model.get(), &DepthCaptureModel::used, presenter,
                    [onUse](double grams, double volumeMl) { onUse(grams, volumeMl); });
                QObject::connect(model.get(), &DepthCaptureModel::cancelled, presenter,
                                 [onCancel] { onCancel(); });
                return DepthCaptureView::present(std::move(model), presenter);
            };
            // Its close goes to the shell's presenter, which clears the flag.
            return new EstimateFlowView(std::move(flow), std::move(hosted), parent);
        });
}
