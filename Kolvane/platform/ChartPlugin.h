#pragma once

#include "platform/AppPlugin.h"
#include "platform/ChartBridging.h"

// The charts plug-in, which draws the app's charts through Qt Charts: loaded
// by path when the first chart is made, so that Qt Charts and the OpenGL
// layers it brings stay out of the start. Without it (missing, or failing to
// load) a chart stays blank; that is logged once, in the "Charts" category.
namespace ChartPlugin {

// The app's, from its default plugins folder: one per process, as the
// library it loads is. GUI thread only.
OnDemandPlugin<ChartBridging>& shared();

} // namespace ChartPlugin
