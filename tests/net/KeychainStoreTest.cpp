/*
 * Exercises the session file on a real file system: what load(), save() and remove() do to the
 * folder, the file, their permissions and the log. Each test gets its own sandbox and store, then
 * prepares the disk state by hand before calling the store. Three outcomes are kept apart
 * throughout: a session, no session (nullopt), and a FileSystemError when the disk itself is in
 * the way. Content that does not read counts as no session and stays on disk until a later save
 * replaces it.
 */
#include "net/KeychainStore.h"

#include "platform/FileSystemError.h"
#include "support/AppDataSandbox.h"
#include "support/FifoInPlace.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky,
    // so a stray special bit also fails a comparison with 0700.
    return info.st_mode & 07777;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so compiles only in a
    // void function.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test carries on. The parent folder must
    // already exist, since opening a file does not create it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The members depend on each other in declaration order: the sandbox gives the folder path, and
// the folder gives the file and the store. Reordering them would use a member before it is built.
class KeychainStoreTest : public ::testing::Test {
protected:
    AppDataSandbox sandbox;
    const QString folder = sandbox.path(QStringLiteral("share/com.kolvane.app"));
    const QString file = folder + QStringLiteral("/session-v2.json");
    KeychainStore store{folder};
};

} // namespace

TEST_F(KeychainStoreTest, FirstUseMakesAPrivateFolderAndNoFile) {
    // Loading alone creates the folder, but a missing file is no error and is not created.
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(store.sessionFileURL(), QUrl::fromLocalFile(file));
}

TEST_F(KeychainStoreTest, SavesCompactJsonThatOnlyTheOwnerCanRead) {
    struct Row {
        SessionPayload payload;
        QByteArray text;
    };
    // Absent members are left out of the text, while an empty name and a false isGuest are
    // written. The last row also covers escaping: the quote gets a backslash and the accented
    // letter becomes the two UTF-8 bytes c3 a9.
    const Row rows[] = {
        {{"t1", "u1", "ann@example.com", "Ann", std::nullopt},
         R"({"token":"t1","userId":"u1","email":"ann@example.com","name":"Ann"})"},
        {{"t2", "guest:9", std::nullopt, std::nullopt, true},
         R"({"token":"t2","userId":"guest:9","isGuest":true})"},
        {{"t3", "u3", std::nullopt, std::nullopt, std::nullopt}, R"({"token":"t3","userId":"u3"})"},
        {{"t\"4\u00e9", "u4", std::nullopt, "", false},
         "{\"token\":\"t\\\"4\xc3\xa9\",\"userId\":\"u4\",\"name\":\"\",\"isGuest\":false}"},
    };
    // A file left with wider rights is replaced by an owner-only one.
    QDir().mkpath(folder);
    writeFile(file, "{}");
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The rows share one file, so each save after the first also proves that the earlier session
    // is fully replaced.
    for (const Row& row : rows) {
        store.save(row.payload);
        EXPECT_EQ(contentsOf(file), row.text);
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(store.load(), row.payload);
    }
    // Absent and false are different sessions.
    const SessionPayload absent{"t", "u", std::nullopt, std::nullopt, std::nullopt};
    SessionPayload no = absent;
    no.isGuest = false;
    EXPECT_NE(absent, no);
    // Nothing but the session file is left in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("session-v2.json")});
}

TEST_F(KeychainStoreTest, ReadsOnlyWhatIsASession) {
    struct Row {
        QByteArray text;
        std::optional<SessionPayload> loaded;
    };
    // Member order and unknown keys do not matter, and null in an optional member reads as absent.
    // A missing userId, a number for isGuest or a number for the token rejects the whole session.
    const Row rows[] = {
        {R"({"userId":"u","token":"t","isGuest":null})",
         SessionPayload{"t", "u", std::nullopt, std::nullopt, std::nullopt}},
        {R"({"token":"t","userId":"u","email":null,"extra":[1],"isGuest":true})",
         SessionPayload{"t", "u", std::nullopt, std::nullopt, true}},
        {R"({"token":"t"})", std::nullopt},
        {R"({"token":"t","userId":"u","isGuest":1})", std::nullopt},
        {R"({"token":7,"userId":"u"})", std::nullopt},
        {"", std::nullopt},
        {"{\"token\":\"t\",", std::nullopt},
        {"[]", std::nullopt},
    };
    QDir().mkpath(folder);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        writeFile(file, row.text);
        EXPECT_EQ(store.load(), row.loaded);
        // A file that does not read is left as it is.
        EXPECT_EQ(contentsOf(file), row.text);
    }
    store.save({"new", "u", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(store.load()->token, "new");
}

TEST_F(KeychainStoreTest, ADamagedOrOversizedFileIsDroppedWithOneLogLine) {
    // Valid JSON that fails on size alone: 34 bytes before the name and 2 after it put the text 36
    // bytes over the limit.
    const QByteArray oversized = R"({"token":"t","userId":"u","name":")" +
                                 QByteArray(KeychainStore::maxFileBytes, 'a') + R"("})";
    const std::pair<QByteArray, const char*> rows[] = {
        {R"({"token":"secret-tok-1","userId":"u")", "does not read as a session"},
        {"\x01\x02garbage secret-tok-1", "does not read as a session"},
        {R"({"token":987654321,"userId":"u"})", "does not read as a session"},
        {oversized, "larger than 65536 bytes"},
    };
    QDir().mkpath(folder);
    // One store serves every row. The first three rows share a reason and still log one line each,
    // so the store may not silence a message merely because it gave the same reason for an earlier
    // file.
    for (const auto& [text, reason] : rows) {
        SCOPED_TRACE(reason);
        writeFile(file, text);
        LogCapture logs;
        // The second load of the unchanged file must add no line, hence exactly one line below.
        EXPECT_EQ(store.load(), std::nullopt);
        EXPECT_EQ(store.load(), std::nullopt);
        const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.KeychainStore"));
        // Said once for this file, never with what it holds.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains(QLatin1String(reason))) << lines.first().toStdString();
        EXPECT_FALSE(lines.first().contains(QStringLiteral("secret-tok")));
        EXPECT_FALSE(lines.first().contains(QStringLiteral("987654321")));
        EXPECT_EQ(contentsOf(file), text);
    }
    // A session of a sane size still reads.
    writeFile(file, R"({"token":"t","userId":"u","name":")" +
                        QByteArray(KeychainStore::maxFileBytes - 64, 'a') + R"("})");
    EXPECT_EQ(store.load()->token, "t");
}

TEST_F(KeychainStoreTest, AFifoInPlaceOfTheSessionIsNotReadAndNobodyIsSignedIn) {
    QDir().mkpath(folder);
    const FifoInPlace fifo(file);
    ASSERT_TRUE(fifo.made());
    LogCapture logs;
    // Opening a FIFO for reading normally blocks until a writer appears, so a store that simply
    // opened the path could hang here.
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(store.load(), std::nullopt);
    const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.KeychainStore"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("session file is a FIFO: refused")))
        << lines.first().toStdString();
    // A sign-in puts a whole file in its place.
    store.save({"t", "u", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(store.load()->token, "t");
}

TEST_F(KeychainStoreTest, RemovingIsQuietWhenThereIsNothingToRemove) {
    store.save({"t", "u", std::nullopt, std::nullopt, std::nullopt});
    store.remove();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(store.load(), std::nullopt);
    // The file is already gone, so removing must be repeatable without an error.
    EXPECT_NO_THROW(store.remove());
    EXPECT_NO_THROW(store.remove());
}

TEST_F(KeychainStoreTest, AFileThatCannotBeReadIsAnErrorNotASignOut) {
    // A folder where the file should be cannot be read, even by root.
    ASSERT_TRUE(QDir().mkpath(file));
    // An error rather than nullopt lets a caller tell an unreadable session from a signed-out
    // user.
    EXPECT_THROW(store.load(), FileSystemError);
    EXPECT_THROW(store.remove(), FileSystemError);
    EXPECT_THROW(store.save({"t", "u", std::nullopt, std::nullopt, std::nullopt}), FileSystemError);
    // The failed save leaves no temporary file behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("session-v2.json")});
}

TEST_F(KeychainStoreTest, AFolderThatIsNotAFolderFailsEveryOperation) {
    // Only the parent is made, so that a plain file can take the place of the folder.
    QDir().mkpath(sandbox.path(QStringLiteral("share")));
    writeFile(folder, "not a folder");
    EXPECT_THROW(store.load(), FileSystemError);
    EXPECT_THROW(store.save({"t", "u", std::nullopt, std::nullopt, std::nullopt}), FileSystemError);
    EXPECT_THROW(store.remove(), FileSystemError);
    EXPECT_THROW(KeychainStore(QString()).load(), FileSystemError);
}

TEST_F(KeychainStoreTest, AnExistingFolderOfTheUserIsMadePrivate) {
    ASSERT_TRUE(QDir().mkpath(folder));
    // chmod sets the exact mode whatever the umask is, so the folder surely starts wider than
    // 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(modeOf(folder), 0700u);
}
