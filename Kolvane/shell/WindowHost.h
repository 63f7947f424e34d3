#pragma once

#include "platform/AppStateProvider.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QDialog;
class QWidget;

// What the app's window offers the parts of an area that live with the
// window rather than with one of its screens (a scale's weigh-in, which opens
// by itself): the window's scene phase, the layers the part adds over
// whatever fills the window, and, for such a layer, the window's own way to
// present a sheet and to tell whether it is taken up with something a sheet
// that opens by itself must not cover now. A layer's `parent` is the widget
// it covers. GUI thread only.
class WindowHost : public QObject {
    Q_OBJECT

public:
    using PresentSheet = std::function<QDialog*(QWidget* parent, QWidget* sheet,
                                                const QString& objectName, QSize preferred)>;
    using Busy = std::function<bool(QWidget* parent)>;
    using Layer = std::function<QWidget*(QWidget* parent)>;

    WindowHost(PresentSheet presentSheet, Busy busy, QObject* parent = nullptr);

    const PresentSheet& presentSheet() const { return m_presentSheet; }
    const Busy& busy() const { return m_busy; }

    // Layers are made in the order they were added, once the window's first
    // content is up.
    void addLayer(Layer layer) { m_layers.push_back(std::move(layer)); }
    const std::vector<Layer>& layers() const { return m_layers; }

signals:
    void scenePhaseChanged(ApplicationState phase);

private:
    PresentSheet m_presentSheet;
    Busy m_busy;
    std::vector<Layer> m_layers;
};
