#include "voice/SystemAudioInput.h"

#include "platform/MediaPlugin.h"
#include "support/LogCapture.h"
#include "voice/VoiceError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The system microphone as the app builds it: over the media plug-in, which
// nothing loads before the first question, and which may be missing.

namespace {

const QString kCategory = QStringLiteral("com.kolvane.app.Media");

// Whether a file whose path contains `part` is mapped into this process.
bool mapped(const QByteArray& part) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

std::optional<VoiceError> startFailure(AudioInput& input) {
    try {
        input.start([](const QByteArray&) {});
    } catch (const VoiceError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(SystemAudioInputTest, WithoutThePluginThereIsNoMicrophoneAndTheLogSaysWhyOnce) {
    QTemporaryDir folder;
    QFile junk(QDir(folder.path()).filePath(QStringLiteral("junk/") + MediaPlugin::fileName()));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("junk")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    struct Case {
        const char* name;
        QString directory;
        QString logStart;
    };
    const Case cases[] = {
        {"no plugins folder", folder.filePath(QStringLiteral("missing")),
         QStringLiteral("No plugins directory at")},
        {"a folder without the plug-in", folder.path(),
         MediaPlugin::fileName() + QStringLiteral(" missing at")},
        {"a file that is no library", folder.filePath(QStringLiteral("junk")),
         MediaPlugin::fileName() + QStringLiteral(" failed to load")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        MediaPlugin plugin(c.directory);
        SystemAudioInput input(plugin);
        EXPECT_TRUE(log.lines(kCategory).isEmpty());
        EXPECT_FALSE(input.hasDevice());
        EXPECT_FALSE(input.hasDevice());
        const std::optional<VoiceError> failure = startFailure(input);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), VoiceError::Case::recorderStartFailed);
        input.stop();
        // A second microphone over the same plug-in does not try again.
        EXPECT_FALSE(SystemAudioInput(plugin).hasDevice());
        EXPECT_FALSE(plugin.isLoaded());
        ASSERT_EQ(log.lines(kCategory).size(), 1) << log.texts(kCategory).join(u'\n').toStdString();
        EXPECT_EQ(log.lines(kCategory).front().type, QtCriticalMsg);
        EXPECT_TRUE(log.texts(kCategory).front().startsWith(c.logStart))
            << log.texts(kCategory).front().toStdString();
    }
}

// The plug-in the build made, on whatever this machine has: a microphone-less
// machine reports no device and refuses a start; one with a microphone
// starts and stops a capture.
TEST(SystemAudioInputTest, TheBuiltPluginIsLoadedOnTheFirstQuestionOnly) {
    MediaPlugin plugin(AppPlugin::defaultPluginsDirectory());
    auto input = std::make_unique<SystemAudioInput>(plugin);
    input->stop();
    EXPECT_FALSE(plugin.isLoaded());
    EXPECT_FALSE(mapped("/" + MediaPlugin::fileName().toUtf8()));
    EXPECT_FALSE(mapped("libQt6Multimedia"));

    LogCapture log;
    const bool device = input->hasDevice();
    ASSERT_TRUE(plugin.isLoaded()) << log.texts(kCategory).join(u'\n').toStdString();
    EXPECT_TRUE(mapped("/" + MediaPlugin::fileName().toUtf8()));
    EXPECT_TRUE(mapped("libQt6Multimedia.so"));
    if (device) {
        const AudioFormat format = input->start([](const QByteArray&) {});
        EXPECT_GT(format.sampleRate, 0);
        EXPECT_GT(format.channels, 0);
        input->stop();
    } else {
        const std::optional<VoiceError> failure = startFailure(*input);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), VoiceError::Case::recorderStartFailed);
    }
    input.reset();
    for (const LogCapture::Line& line : log.lines(kCategory))
        EXPECT_EQ(line.type, QtInfoMsg) << line.text.toStdString();
}

} // namespace
