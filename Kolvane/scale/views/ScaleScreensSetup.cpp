#include "scale/views/ScaleScreensSetup.h"

#include "scale/ScaleEntryLinkModel.h"
#include "scale/ScaleScreens.h"
#include "scale/ScalesSectionModel.h"
#include "scale/views/ScaleEntryLink.h"
#include "scale/views/ScalesSection.h"
#include "shell/ShellScreens.h"

void setupScaleScreens(ShellScreens& screens, ScaleScreens& scales) {
    ScaleScreens* models = &scales;
    screens.set<ScalesSection>([models](const ShellContext&, QWidget* parent) -> QWidget* {
        return new ScalesSection(models->makeSection(), parent);
    });
}

std::function<QWidget*(std::function<void(double)> onWeight)>
scaleEntryBuilder(ScaleScreens& scales) {
    ScaleScreens* models = &scales;
    return [models](std::function<void(double)> onWeight) -> QWidget* {
        return new ScaleEntryLink(models->makeEntryLink(std::move(onWeight)), /*compact=*/true);
    };
}
