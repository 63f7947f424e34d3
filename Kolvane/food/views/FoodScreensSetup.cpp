#include "food/views/FoodScreensSetup.h"

#include "day/DayStateStore.h"
#include "food/DepthCaptureModel.h"
#include "food/FoodScreens.h"
#include "food/views/DepthCaptureView.h"
#include "food/views/EstimateFlowView.h"
#include "shell/ShellScreens.h"

#include <QDialog>
#include <QPointer>

void setupFoodScreens(ShellScreens& screens, FoodScreens& food,
                      std::function<void()> historyChanged) {
    FoodScreens* models = &food;
    screens.set(ShellSheet::estimate,
                [models, historyChanged](const ShellContext& context, QWidget* parent) -> QWidget* {
                    const QString viewed = context.date;
                    QPointer<DayStateStore> dayState(&context.dayState);
                    std::function<void()> reload = context.reloadViewedDay;
                    std::unique_ptr<EstimateFlowModel> flow = models->makeEstimateFlow(
                        viewed, [viewed, dayState, reload, historyChanged](const QString& date) {
                            // The shell's day store stands for the shell: once it is
                            // gone, a late confirm reloads nothing.
                            if (!dayState)
                                return;
                            if (date == viewed) {
                                if (reload)
                                    reload();
                            } else {
                                dayState->revalidateSilently(date);
                            }
                            if (historyChanged)
                                historyChanged();
                        });
                    // The depth capture the input screen can cover itself with; no
                    // control opens it, as no device here measures depth.
                    EstimateInputView::Hosted hosted;
                    hosted.depthCapture = [models](std::function<void(double, double)> onUse,
                                                   std::function<void()> onCancel,
                                                   QWidget* presenter) -> QWidget* {
                        std::unique_ptr<DepthCaptureModel> model = models->makeDepthCapture();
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
