#pragma once

#include "platform/AppPlugin.h"
#include "platform/MediaBridging.h"

#include <QString>

// The media plug-in, which gives the app its microphone and its camera
// through Qt Multimedia: loaded by path on the first use of either, so that
// Qt Multimedia and the sound libraries it brings stay out of the start.
// Without it (missing, or failing to load) there is no microphone and no
// camera; that is logged once, in the "Media" category, and not tried again.
// The plug-in stays loaded to the end of the process, as what it made may
// live that long. GUI thread only.
class MediaPlugin {
public:
    // The plug-in's file name inside the plugins folder.
    static QString fileName();

    explicit MediaPlugin(QString pluginsDirectory = AppPlugin::defaultPluginsDirectory());

    // The app's, from its default plugins folder: one per process, as the
    // library it loads is.
    static MediaPlugin& shared();

    // The plug-in's entry, loaded on the first call; null without the
    // plug-in.
    MediaBridging* bridge() { return m_plugin.entry(); }
    // Whether a call to bridge() has loaded it.
    bool isLoaded() const { return m_plugin.isLoaded(); }
    const QString& pluginsDirectory() const { return m_plugin.pluginsDirectory(); }

private:
    OnDemandPlugin<MediaBridging> m_plugin;
};
