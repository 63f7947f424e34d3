#pragma once

#include "platform/ChartBridging.h"

#include <QObject>

// The plug-in's one object, created by the app with its plain constructor:
// it makes the charts through Qt Charts.
class ChartBridge : public QObject, public ChartBridging {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ChartBridging_iid FILE "ChartBridge.json")
    Q_INTERFACES(ChartBridging)

public:
    ChartBridge();
    ~ChartBridge() override;

    std::unique_ptr<WeightChartBridge> makeWeightChart(bool compact, Clicked clicked,
                                                       QWidget* parent) override;
};
