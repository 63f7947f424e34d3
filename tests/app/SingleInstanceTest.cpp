/*
 * Checks where the instance socket may live and to whom a link may be given. serverNameIn turns a
 * runtime folder or, when that is empty, the temporary folder into a socket path, and gives an
 * empty name when the per-user folder there cannot be used. That name then goes to listen and
 * handOff, which both return false for an empty one. The last test forks a listener that runs as
 * another user and counts the bytes it gets.
 */
#include "app/SingleInstance.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// lstat looks at a link itself, not at what it points to. The mask drops the file type and keeps
// the permission bits, so a plain private folder gives exactly 0700. If lstat fails, info is still
// zeroed and the result is 0.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(SingleInstanceTest, WithoutARuntimeFolderTheSocketGoesIntoAFolderOnlyTheUserReaches) {
    QTemporaryDir temp;
    const QString own = QDir(temp.path()).filePath(QStringLiteral("kolvane-%1").arg(::getuid()));
    const QString socket = QDir(own).filePath(QStringLiteral("kolvane.socket"));
    EXPECT_EQ(SingleInstance::serverNameIn(QStringLiteral("/run/user/7"), temp.path()),
              QStringLiteral("/run/user/7/kolvane.socket"));

    // Never the shared temporary folder itself.
    EXPECT_EQ(SingleInstance::serverNameIn(QString(), temp.path()), socket);
    EXPECT_EQ(modeOf(own), mode_t(0700));
    EXPECT_EQ(SingleInstance::serverNameIn(QString(), temp.path()), socket); // found again
    SingleInstance instance(socket);
    EXPECT_TRUE(instance.listen());
}

TEST(SingleInstanceTest, AFallbackFolderOthersCouldReachIsNotUsed) {
    struct Case {
        const char* name;
        // Puts something in the folder's place; false when this machine cannot.
        std::function<bool(const QString& folder, const QString& temp)> arrange;
    };
    const Case cases[] = {
        {"open to others",
         [](const QString& folder, const QString&) {
             // The umask cuts down the mode given to mkdir, for example 0777 to 0755 under 022, so
             // chmod sets the wide mode afterwards.
             return ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 &&
                    ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
         }},
        {"a link to another folder",
         [](const QString& folder, const QString& temp) {
             // The target is private and belongs to this user, so the link alone is the reason to
             // refuse the folder.
             const QString elsewhere = QDir(temp).filePath(QStringLiteral("elsewhere"));
             return QDir().mkdir(elsewhere) &&
                    ::chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0 &&
                    QFile::link(elsewhere, folder);
         }},
        {"a file", [](const QString& folder,
                      const QString&) { return QFile(folder).open(QIODevice::WriteOnly); }},
        {"owned by another user",
         [](const QString& folder, const QString&) {
             // Giving a folder away takes superuser rights; for an ordinary user chown fails and
             // the case is skipped.
             return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 &&
                    ::chown(QFile::encodeName(folder).constData(), kNobody, kNobody) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder =
            QDir(temp.path()).filePath(QStringLiteral("kolvane-%1").arg(::getuid()));
        if (!c.arrange(folder, temp.path())) {
            std::printf("skipped \"%s\": cannot be arranged here\n", c.name);
            continue;
        }
        LogCapture log;
        const QString name = SingleInstance::serverNameIn(QString(), temp.path());
        EXPECT_TRUE(name.isEmpty()) << name.toStdString();
        EXPECT_EQ(log.texts(QStringLiteral("com.kolvane.app.SingleInstance")).size(), 1);
        // Without a name the app runs on its own.
        SingleInstance instance(name);
        EXPECT_FALSE(instance.listen());
        EXPECT_FALSE(SingleInstance::handOff(name, {QStringLiteral("kolvane://x")}, 200));
    }
}

TEST(SingleInstanceTest, LinksAreNotHandedToAnotherUsersListener) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can listen as another user here";
    QTemporaryDir temp;
    // QTemporaryDir creates its folder for the owner alone; the child needs write access to bind
    // its socket there.
    ASSERT_EQ(::chmod(QFile::encodeName(temp.path()).constData(), 0777), 0);
    const QString path = QDir(temp.path()).filePath(QStringLiteral("kolvane.socket"));
    const QByteArray encoded = QFile::encodeName(path);

    // The listener: a child that becomes "nobody" and reports what it read.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path, so it does not run the parent's test code or
    // the destructor that removes the temporary folder.
    if (child == 0) {
        ::close(report[0]);
        // The group has to change first: after setuid has given up root, setgid would be refused.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, encoded.constData(), sizeof address.sun_path - 1);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(encoded.constData(), 0777) != 0 || ::listen(listener, 4) != 0)
            ::_exit(3);
        (void)!::write(report[1], "L", 1);
        // accept returns once handOff has connected, so the total speaks of a real connection.
        // Reading then goes on until the parent's side closes.
        const int connection = ::accept(listener, nullptr, nullptr);
        long total = 0;
        char buffer[4096];
        for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) > 0;)
            total += n;
        (void)!::write(report[1], &total, sizeof total);
        ::_exit(0);
    }
    ::close(report[1]);
    // This read blocks until the child listens. If the child exits early, the pipe has no writer
    // left, because the parent closed its own end, and read returns 0.
    char listening = 0;
    ASSERT_EQ(::read(report[0], &listening, 1), 1) << "the listener did not start";

    LogCapture log;
    EXPECT_FALSE(SingleInstance::handOff(
        path, {QStringLiteral("kolvane://magic-link?token=secret-of-this-user")}, 2000));
    // Starting at -1 keeps a failed read from passing for a total of zero bytes.
    long received = -1;
    EXPECT_EQ(::read(report[0], &received, sizeof received), ssize_t(sizeof received));
    EXPECT_EQ(received, 0);
    EXPECT_EQ(log.texts(QStringLiteral("com.kolvane.app.SingleInstance")).size(), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(report[0]);

    // The same check passes for this user's own connection.
    int pair[2];
    // Both ends are made by this process, so the peer's user id is its own.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(SingleInstance::peerIsThisUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
}
