#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// A weight chart inside the charts plug-in: the scale weights and their trend
// as two lines over time, the scale weights also as dots, with axes and grid
// lines at full size and bare lines when compact. Times are milliseconds
// since the epoch, weights kilograms.
class WeightChartBridge {
public:
    struct Axes {
        qreal weightLow = 0;
        qreal weightHigh = 0;
        // Rounds the weight axis outwards to whole marks (four of them).
        bool niceWeights = false;
        QDateTime timeStart;
        QDateTime timeEnd;
        int timeTickCount = 2;
        QString timeFormat;
    };
    struct Look {
        QColor scale; // the scale line and its dots
        QColor trend;
        QColor grid; // the grid and the axis lines
        QColor labels;
        QFont labelsFont;
    };

    // Deletes the chart's widget.
    virtual ~WeightChartBridge() = default;
    // The chart, in the parent it was made for.
    virtual QWidget* widget() const = 0;
    virtual void setPoints(const QList<QPointF>& scale, const QList<QPointF>& trend,
                           const Axes& axes) = 0;
    virtual void setLook(const Look& look) = 0;
    // Whether clicks reach the chart; it takes none by default.
    virtual void setClickable(bool clickable) = 0;
    // The time under the widget's horizontal position `x`, or none while the
    // plot has no area.
    virtual std::optional<qreal> timeAt(qreal x) const = 0;
};

// The contract between the app and its charts plug-in, the one place that
// links Qt Charts, which the app loads at run time when it first draws a
// chart and never links. Both sides build against this header alone; nothing
// of the app's own types crosses it. The plug-in's object passes
// qobject_cast to it only when it implements this interface id.
//
// Every entry is called on the GUI thread, and the plug-in stays loaded as
// long as anything it made lives.
class ChartBridging {
public:
    using Clicked = std::function<void(qreal x)>;

    virtual ~ChartBridging() = default;

    // A chart made in `parent`, which owns its widget. A click on a
    // clickable chart calls `clicked` with its horizontal position.
    virtual std::unique_ptr<WeightChartBridge> makeWeightChart(bool compact, Clicked clicked,
                                                               QWidget* parent) = 0;
};

#define ChartBridging_iid "com.kolvane.app.ChartBridging/1.0"
Q_DECLARE_INTERFACE(ChartBridging, ChartBridging_iid)
