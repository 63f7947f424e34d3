/*
 * Runs the update check end to end: UpdateLoader loads the plug-in from a folder, the plug-in
 * reads a feed, and the outcome comes back as a message and sometimes a page to open. The fixture
 * stands in for the outside with a local feed server, an opener that notes addresses and a list of
 * messages. start() has to come before checkForUpdates(), and answers arrive later, so tests wait
 * for a message before looking at the rest. Loading failures show in the log instead.
 */
#include "app/UpdateLoader.h"

#include "platform/URLOpener.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The update plug-in as the app meets it: loaded by path from the build
// tree's plugins folder, answering checks against an appcast served on
// loopback. Every check in this file reads the feed of one server, whose
// answer each test sets.

namespace {

const QString kCategory = QStringLiteral("com.kolvane.app.Updater");

class RecordingOpener : public URLOpener {
public:
    bool open(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// The channel has a page link of its own, which must not be taken for a release's page: an item
// without a link opens nothing.
std::string appcast(const std::string& items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:kv="https://kolvane.app/xml/appcast">
  <channel>
    <title>Kolvane</title>
    <link>https://kolvane.app/channel-page</link>
)" + items +
           R"(
  </channel>
</rss>)";
}

// Puts the version in the enclosure's kv:shortVersionString attribute and has no version element;
// one case below uses the element instead, so both forms have to be read.
std::string item(const std::string& version, const std::string& link) {
    return "<item><title>Kolvane " + version + "</title><link>" + link +
           "</link><enclosure url=\"https://kolvane.app/files/Kolvane-" + version +
           ".tar.gz\" kv:shortVersionString=\"" + version +
           "\" length=\"1\" type=\"application/octet-stream\"/></item>";
}

// GoogleTest builds a new fixture object for each test, so opener and messages start empty, while
// the static server and its request count carry over through the suite.
class UpdateLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { feedServer = new FakeBackend; }
    static void TearDownTestSuite() {
        delete feedServer;
        feedServer = nullptr;
    }

    static QString feedURL() {
        return feedServer->baseUrl().toString() + QStringLiteral("/downloads/appcast.xml");
    }

    // The loader is given a pointer to opener and a lambda holding this, so it must not outlive
    // the fixture; the tests keep it in a local variable.
    std::unique_ptr<UpdateLoader> makeLoader(const QString& pluginsDirectory,
                                             const QString& version = QStringLiteral("1.2.0")) {
        return std::make_unique<UpdateLoader>(
            UpdateLoader::Settings{pluginsDirectory, feedURL(), version}, &opener,
            [this](const QString& message) { messages.append(message); });
    }

    static void serve(int status, const std::string& body) {
        feedServer->on("GET", "/downloads/appcast.xml", FakeBackend::Response{status, {}, body});
    }

    static FakeBackend* feedServer;
    RecordingOpener opener;
    QStringList messages;
};

FakeBackend* UpdateLoaderTest::feedServer = nullptr;

TEST_F(UpdateLoaderTest, LoadsTheBuiltPluginOnceAndOpensTheDownloadPageOfANewerVersion) {
    LogCapture log;
    auto loader = makeLoader(UpdateLoader::defaultPluginsDirectory());
    loader->checkForUpdates();
    EXPECT_EQ(log.texts(kCategory),
              QStringList{QStringLiteral("checkForUpdates ignored — updater not started")});
    // Other tests may already have fetched from the shared server, so the count is compared with
    // this starting value.
    const std::size_t before = feedServer->requestCount();

    log.clear();
    loader->start();
    ASSERT_TRUE(loader->isRunning()) << log.texts(kCategory).join(u'\n').toStdString();
    EXPECT_EQ(log.texts(kCategory), QStringList{QStringLiteral("UpdaterBridge started")});
    log.clear();
    // A second start on a running loader must do nothing, not even log.
    loader->start();
    EXPECT_TRUE(log.texts(kCategory).isEmpty());

    // The newest version stands in the middle, so taking the first or last item fails. As text
    // 1.9.3 would win over 1.10.0, since 9 sorts after 1; by number 10 beats 9.
    serve(200, appcast(item("1.1.0", "https://kolvane.app/releases/1.1.0") +
                       item("1.10.0", "https://kolvane.app/releases/1.10.0") +
                       item("1.9.3", "https://kolvane.app/releases/1.9.3")));
    loader->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    // Versions compare by number, not as text: 1.10.0 is the newest.
    EXPECT_EQ(opener.opened,
              QList<QUrl>{QUrl(QStringLiteral("https://kolvane.app/releases/1.10.0"))});
    EXPECT_EQ(messages.first(),
              UpdateLoader::message({UpdateCheckResult::Outcome::updateAvailable,
                                     QStringLiteral("1.10.0"),
                                     QUrl(QStringLiteral("https://kolvane.app/releases/1.10.0")),
                                     true,
                                     {}},
                                    QStringLiteral("1.2.0")));
    EXPECT_TRUE(messages.first().contains(QStringLiteral("1.10.0")));
    // Only the feed was fetched: nothing was downloaded.
    ASSERT_EQ(feedServer->requestCount(), before + 1);
    EXPECT_EQ(feedServer->requests().back().path, "/downloads/appcast.xml");
}

TEST_F(UpdateLoaderTest, AnswersEachKindOfFeed) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        QString runningVersion;
        std::optional<QUrl> opened;
        const char* messageContains;
    };
    const QString upToDate = QStringLiteral("up to date");
    // A newer version is announced even when its page is refused: with an http or file link, or
    // none, the message names the version and the opener stays unused. 3.0 comes from a version
    // element and has two parts, yet must rank above 1.2.0. A broken feed, an empty one and a 500
    // end in the same failure message.
    const Case cases[] = {
        {"same version", 200, appcast(item("1.2.0", "https://kolvane.app/r")), "1.2.0",
         std::nullopt, "up to date"},
        {"older version", 200, appcast(item("1.1.9", "https://kolvane.app/r")), "1.2.0",
         std::nullopt, "up to date"},
        {"newer version, http page is not opened", 200,
         appcast(item("2.0.0", "http://kolvane.app/r")), "1.2.0", std::nullopt,
         "2.0.0 is available"},
        {"newer version, no page", 200, appcast("<item><version>3.0</version></item>"), "1.2.0",
         std::nullopt, "3.0 is available"},
        {"newer version, file page", 200, appcast(item("2.0.0", "file:///tmp/x")), "1.2.0",
         std::nullopt, "2.0.0 is available"},
        {"not XML", 200, "<rss><channel><item>", "1.2.0", std::nullopt, "Couldn't check"},
        {"no release", 200, appcast(""), "1.2.0", std::nullopt, "Couldn't check"},
        {"server error", 500, "", "1.2.0", std::nullopt, "Couldn't check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opener.opened.clear();
        // Leftover messages would end the wait below at once and be checked against the wrong
        // case.
        messages.clear();
        auto loader = makeLoader(UpdateLoader::defaultPluginsDirectory(), c.runningVersion);
        loader->start();
        ASSERT_TRUE(loader->isRunning());
        serve(c.status, c.body);
        loader->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().contains(QString::fromUtf8(c.messageContains)))
            << messages.first().toStdString();
        if (c.opened)
            EXPECT_EQ(opener.opened, QList<QUrl>{*c.opened});
        else
            EXPECT_TRUE(opener.opened.isEmpty());
    }
    (void)upToDate;
}

TEST_F(UpdateLoaderTest, ReadsOnlyAnHttpsFeedOrOneOnThisMachine) {
    const std::size_t before = feedServer->requestCount();
    // Scheme and host both count: plain http is refused for a remote host, ftp is refused even on
    // loopback, and an empty address is refused too.
    for (const QString& feed :
         {QStringLiteral("http://updates.example.com/downloads/appcast.xml"),
          QStringLiteral("ftp://127.0.0.1/downloads/appcast.xml"), QString()}) {
        SCOPED_TRACE(feed.toStdString());
        messages.clear();
        UpdateLoader loader({UpdateLoader::defaultPluginsDirectory(), feed, QStringLiteral("1.0")},
                            &opener, [this](const QString& message) { messages.append(message); });
        LogCapture log;
        loader.start();
        // The feed address does not matter to loading; the refusal comes as a message from the
        // check.
        ASSERT_TRUE(loader.isRunning());
        loader.checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
        EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Couldn't check")));
        EXPECT_TRUE(opener.opened.isEmpty());
    }
    EXPECT_EQ(feedServer->requestCount(), before);
}

TEST_F(UpdateLoaderTest, FailuresToLoadAreLoggedAndLeaveTheUpdaterStopped) {
    QTemporaryDir folder;
    // No plugins folder.
    {
        LogCapture log;
        auto loader = makeLoader(folder.filePath(QStringLiteral("missing")));
        loader->start();
        EXPECT_FALSE(loader->isRunning());
        ASSERT_EQ(log.lines(kCategory).size(), 1);
        EXPECT_EQ(log.lines(kCategory).front().type, QtCriticalMsg);
        EXPECT_TRUE(
            log.texts(kCategory).front().startsWith(QStringLiteral("No plugins directory")));
        log.clear();
        loader->checkForUpdates();
        loader->checkForUpdates();
        // Each check on a stopped loader logs its own line, so two calls give two.
        EXPECT_EQ(log.texts(kCategory).size(), 2);
    }
    // A folder without the plug-in.
    {
        LogCapture log;
        // The folder exists but is still empty, so the search gets past the folder check and stops
        // at the missing file.
        auto loader = makeLoader(folder.path());
        loader->start();
        EXPECT_FALSE(loader->isRunning());
        EXPECT_TRUE(
            log.texts(kCategory).front().startsWith(QStringLiteral("UpdaterBridge.so missing at")));
    }
    // A file of that name that is no library.
    {
        QFile junk(QDir(folder.path()).filePath(UpdateLoader::pluginFileName()));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a library");
        junk.close();
        LogCapture log;
        auto loader = makeLoader(folder.path());
        loader->start();
        EXPECT_FALSE(loader->isRunning());
        EXPECT_TRUE(log.texts(kCategory).front().contains(QStringLiteral("failed to load")));
        // QFile::copy does not overwrite, so the copy in the next block would fail if this file
        // stayed.
        QFile::remove(junk.fileName());
    }
    // A real Qt plugin that does not implement the interface: another plugin
    // of Qt's own, under the plug-in's name.
    {
        // Unlike the junk file, this one can be loaded, so the refusal comes from the interface
        // check, with a message of its own.
        const QString other = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath))
                                  .filePath(QStringLiteral("imageformats/libqico.so"));
        if (!QFile::exists(other))
            GTEST_SKIP() << "no Qt image-format plugin to stand in";
        ASSERT_TRUE(
            QFile::copy(other, QDir(folder.path()).filePath(UpdateLoader::pluginFileName())));
        LogCapture log;
        auto loader = makeLoader(folder.path());
        loader->start();
        EXPECT_FALSE(loader->isRunning());
        EXPECT_EQ(log.texts(kCategory),
                  QStringList{QStringLiteral(
                      "UpdaterBridge principal does not conform to UpdaterBridging")});
        log.clear();
        loader->checkForUpdates();
        EXPECT_EQ(log.texts(kCategory),
                  QStringList{QStringLiteral("checkForUpdates ignored — updater not started")});
    }
}

} // namespace
