#include "scale/views/ScaleScreensSetup.h"

#include "scale/ScaleAutoPresentModel.h"
#include "scale/ScaleBindingStore.h"
#include "scale/ScaleEntryLinkModel.h"
#include "scale/ScaleScreens.h"
#include "scale/ScaleSyncCoordinator.h"
#include "scale/ScaleWeighInModel.h"
#include "scale/ScalesSectionModel.h"
#include "scale/views/ScaleEntryLink.h"
#include "scale/views/ScaleWeighInPresenter.h"
#include "scale/views/ScalesSection.h"
#include "shell/ShellScreens.h"
#include "shell/WindowHost.h"

#include <QDialog>

namespace {

// The scales' part of the app's window: they listen while the app is in
// front and a scale is bound, and the weigh-in sheet opens by itself while
// a bound scale weighs. It is a sheet like any other: the window presents
// it as it presents its sheets (stacked over a sheet that shows), and it
// waits while the window is taken up with something else.
void setupScaleWindow(WindowHost& window, ScaleScreens* scales) {
    QObject::connect(&window, &WindowHost::scenePhaseChanged, &scales->coordinator(),
                     [scales](ApplicationState phase) {
                         if (phase == ApplicationState::background)
                             scales->coordinator().stop();
                         else if (phase == ApplicationState::active &&
                                  !scales->bindings().isEmpty())
                             scales->coordinator().start();
                     });
    window.addLayer([scales, present = window.presentSheet(),
                     busy = window.busy()](QWidget* parent) -> QWidget* {
        const auto presentHere = [present, parent](QWidget* sheet, const QString& name,
                                                   QSize size) -> QDialog* {
            return present(parent, sheet, name, size);
        };
        const auto holdBack = [busy, parent] { return busy && busy(parent); };
        return new ScaleWeighInPresenter(
            scales->makeAutoPresent(), [scales] { return scales->makeWeighIn(); }, parent,
            present ? ScaleWeighInPresenter::PresentSheet(presentHere)
                    : ScaleWeighInPresenter::PresentSheet(),
            holdBack);
    });
}

} // namespace

void setupScaleScreens(ShellScreensFor<ShellContext> screens, ScaleScreens& scales) {
    ScaleScreens* models = &scales;
    screens.set<ScalesSection>([models](const ShellContext&, QWidget* parent) -> QWidget* {
        return new ScalesSection(models->makeSection(), parent);
    });
    screens.addWindowPart([models](WindowHost& window) { setupScaleWindow(window, models); });
}

std::function<QWidget*(std::function<void(double)> onWeight)>
scaleEntryBuilder(ScaleScreens& scales) {
    ScaleScreens* models = &scales;
    return [models](std::function<void(double)> onWeight) -> QWidget* {
        return new ScaleEntryLink(models->makeEntryLink(std::move(onWeight)), /*compact=*/true);
    };
}
