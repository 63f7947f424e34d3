/*
 * Hands the shell a factory for each health screen, two under sheet keys and the others under
 * their widget type. A factory receives a context and a parent widget, asks HealthScreens for a
 * model and returns the view built on it. No screen is built during setup itself. The lambdas keep
 * the bare HealthScreens pointer, so that object has to outlive every later call to them.
 */
#include "health/views/HealthScreensSetup.h"

#include "health/CheckupFieldConfigModel.h"
#include "health/HealthScreens.h"
#include "health/TrainingPickerModel.h"
#include "health/WeightQuickLogModel.h"
#include "health/views/AppleHealthSyncSection.h"
#include "health/views/CheckupFieldConfigView.h"
#include "health/views/TrainingPickerSheet.h"
#include "health/views/WeightMiniTrendCard.h"
#include "health/views/WeightQuickLogSheet.h"
#include "health/views/WeightTrendRow.h"
#include "health/views/WeightTrendView.h"
#include "shell/ShellScreens.h"
#include "ui/SheetOverlay.h"

#include <QObject>

void setupHealthScreens(ShellScreensFor<ShellDayContext> screens,
                        const HealthShellServices& services) {
    HealthScreens* health = services.health;
    // The day's training sheet; its model stays until a save still waiting or
    // running when the sheet closes has ended.
    screens.set(ShellSheet::training,
                [health](const ShellDayContext& context, QWidget* parent) -> QWidget* {
                    TrainingPickerModel* model = health->makeTrainingPicker(
                        &context.dayState, context.date, context.reloadViewedDay, nullptr);
                    auto* view = new TrainingPickerSheet(model, parent);
                    // The model is not a child of the view, so the end of the view has to be
                    // reported to it. `destroyed` comes from QObject's destructor, when the sheet
                    // part of the view is already gone, so the slot works on the model alone.
                    QObject::connect(view, &QObject::destroyed, model,
                                     &TrainingPickerModel::release);
                    return view;
                });
    // Copied out because `services` is a reference that may no longer be valid when the factory
    // runs.
    const auto scaleEntry = services.scaleEntry;
    screens.set(
        ShellSheet::weight,
        [health, scaleEntry](const ShellDayContext& context, QWidget* parent) -> QWidget* {
            WeightQuickLogModel* model = health->makeWeightQuickLog(
                &context.dayState, context.date, context.reloadViewedDay, nullptr);
            auto* card =
                new WeightMiniTrendCard(health->makeWeightMiniTrend(&context.dayState, nullptr));
            // The card opens the full trend in a sheet of its own over the log.
            DayStateStore* dayState = &context.dayState;
            // The card is the connection's context, so the handler goes away with it. It keeps the
            // bare address of the day state, which must therefore outlive the card.
            QObject::connect(card, &WeightMiniTrendCard::opened, card, [health, card, dayState] {
                auto* view = new WeightTrendView(health->makeWeightTrend(dayState, nullptr), true);
                QDialog* sheet =
                    SheetOverlay::present(view, card, QStringLiteral("WeightTrendSheet"));
                sheet->setWindowTitle(QObject::tr("Weight Trend"));
                QObject::connect(view, &WeightTrendView::closeRequested, sheet, &QDialog::close);
            });
            auto* sheet = new WeightQuickLogSheet(model, card, parent);
            // An empty function means there is no scale entry, and calling one would throw. The
            // callback holds the model by plain pointer, so it may not fire after the model is
            // gone.
            if (scaleEntry)
                sheet->setScaleEntry(
                    scaleEntry([model](double kg) { model->applyScaleWeight(kg); }));
            return sheet;
        });
    // The account sheet's weight row and the trend page it opens.
    screens.set<WeightTrendRow>([health](const ShellDayContext& context,
                                         QWidget* parent) -> QWidget* {
        return new WeightTrendRow(health->makeWeightTrendRow(&context.dayState, nullptr), parent);
    });
    screens.set<WeightTrendView>(
        [health](const ShellDayContext& context, QWidget* parent) -> QWidget* {
            return new WeightTrendView(health->makeWeightTrend(&context.dayState, nullptr), false,
                                       parent);
        });
    // Pushed on the account sheet's stack; the sheet goes back after a save.
    screens.set<CheckupFieldConfigView>(
        [health](const ShellDayContext& context, QWidget* parent) -> QWidget* {
            auto* view = new CheckupFieldConfigView(
                health->makeCheckupFieldConfig(&context.dayState, {}, {}, nullptr), parent);
            // Built without a parent, the model is given to the view here and deleted along with
            // it.
            view->model()->setParent(view);
            return view;
        });
    // Read once during setup: a later change of the flag neither adds nor removes the section.
    if (services.healthStoreAvailable) {
        screens.set<AppleHealthSyncSection>(
            [health](const ShellContext&, QWidget* parent) -> QWidget* {
                return new AppleHealthSyncSection(health->makeAppleHealthSync(nullptr), parent);
            });
    }
}
