/*
 * Builds weight charts for the app as Qt Charts widgets, moving the click callback into each new
 * chart.
 */
#include "ChartBridge.h"

#include "QtWeightChart.h"

ChartBridge::ChartBridge() = default;

ChartBridge::~ChartBridge() = default;

std::unique_ptr<WeightChartBridge> ChartBridge::makeWeightChart(bool compact, Clicked clicked,
                                                                QWidget* parent) {
    return std::make_unique<QtWeightChart>(compact, std::move(clicked), parent);
}
