#pragma once

#include "food/DepthCaptureModel.h"
#include "food/EstimateFlowModel.h"
#include "food/InlineAddFoodRowModel.h"
#include "food/ManualAddSheetModel.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class APIClient;
class Clock;
class DayStateStore;
class DelayScheduler;
class LocalFoodCache;

// The food area's factory: the composition root fills it with the services,
// and it builds the models of the manual-add screens. The add rows' models
// are kept here, one per day and meal, so that a card rebuilt while its add
// runs finds the same one.
class FoodScreens : public QObject {
    Q_OBJECT

public:
    struct Services {
        APIClient* api = nullptr;
        LocalFoodCache* foods = nullptr;
        // None: timers of its own.
        DelayScheduler* scheduler = nullptr;
        // The hour that picks an estimate's default meal.
        const Clock* clock = nullptr;
    };

    explicit FoodScreens(Services services, QObject* parent = nullptr);
    ~FoodScreens() override;

    // A new sheet model for each presentation, owned by `parent`.
    ManualAddSheetModel* makeManualAddSheet(const QString& date, const QString& mealType,
                                            ManualAddSheetModel::SubmitSelection onSubmitSelection,
                                            QObject* parent);
    // The add row of one meal of one day; the same object on every call.
    InlineAddFoodRowModel* addFoodRow(const QString& date, const QString& mealType);
    // One presentation of the food-estimate flow for a day. A logged day
    // reloads: the viewed one through `reloadViewed`, another silently in
    // `dayState`, the shell's day store; once that store is gone (its shell
    // with it), a late confirm reloads nothing. After either reload
    // `historyChanged` tells whoever shows the days' history, as the
    // confirm's own route does not. Its store goes with the model, or once
    // its last run ends.
    std::unique_ptr<EstimateFlowModel> makeEstimateFlow(const QString& date,
                                                        DayStateStore* dayState,
                                                        std::function<void()> reloadViewed,
                                                        std::function<void()> historyChanged = {});
    // A depth capture with a camera session of its own, for one presentation.
    // This platform has no depth camera: its session never has a frame.
    std::unique_ptr<DepthCaptureModel> makeDepthCapture() const;

private:
    Services m_services;
    std::unique_ptr<DelayScheduler> m_ownScheduler;
    QHash<QPair<QString, QString>, InlineAddFoodRowModel*> m_rows;
};
