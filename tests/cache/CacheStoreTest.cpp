/*
 * Runs CacheStore against real SQLite files in a sandbox folder and checks what it writes,
 * replaces, rolls back and recovers. A test drives the store through its public calls and, where
 * that is not enough, opens the same file through RawConnection to read the schema, plant failing
 * triggers or hold a lock. Opening a store is what logs a problem, so a LogCapture is created
 * before the store whose messages are counted. Blocks in the tests are deliberate: leaving one
 * closes a store or raw connection before the next step touches the file.
 */
#include "cache/CacheStore.h"

#include "cache/CacheStoreError.h"
#include "support/AppDataSandbox.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kLog = QStringLiteral("com.kolvane.app.LocalCache");
// The odd 123 milliseconds matter: rows are compared whole after a round trip, so a store that cut
// times to seconds would fail these tests.
const QDateTime kAt = QDateTime::fromMSecsSinceEpoch(1741600000123, Qt::UTC);

// The index comes before the parts here, but the row's own fields take the parts first. Role and
// time are the same for all rows made this way, so tests differ in id, day, index and parts.
CachedMessage message(const QString& id, const QString& day, qint64 index,
                      const QByteArray& parts = "[]") {
    return {id, day, QStringLiteral("user"), parts, index, kAt};
}

// Keeps the order of the rows, so comparing the result with a list checks the reading order as
// well as which rows are there.
QStringList ids(const QList<CachedMessage>& rows) {
    QStringList result;
    for (const CachedMessage& row : rows)
        result.append(row.id);
    return result;
}

// A second connection to the same file, as another process would have it:
// used to look at the schema and to plant failures with triggers.
class RawConnection {
public:
    // Qt keeps connections in one registry for the whole process, and adding a name twice replaces
    // the first. Building the name from the object's address keeps connections that live at the
    // same time apart.
    explicit RawConnection(const QString& path)
        : m_name(QStringLiteral("raw-%1").arg(qintptr(this))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
    }
    ~RawConnection() {
        {
            // The handle has to be gone before removeDatabase() runs, hence the inner block: Qt
            // warns and leaves the connection unusable when a handle to it still exists.
            QSqlDatabase db = QSqlDatabase::database(m_name);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // Looks the connection up by name each time instead of keeping a handle as a member, which
    // would still be alive in the destructor's removeDatabase(). Qt allows a connection to be used
    // just in the thread that created it.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }
    // A failing statement marks the test as failed but does not stop it; the database's own
    // message is added to the output.
    void exec(const QString& sql) const {
        QSqlQuery query(db());
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    // Gives the first column of each result row. With no rows the list is empty, and the callers'
    // value(0) then yields an invalid QVariant instead of reading out of range.
    QVariantList column(const QString& sql) const {
        QSqlQuery query(db());
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        QVariantList values;
        while (query.next())
            values.append(query.value(0));
        return values;
    }

private:
    QString m_name;
};

class CacheStoreTest : public ::testing::Test {
protected:
    // The "data" folder does not exist when a test begins. The store creates it on opening; a test
    // that opens a RawConnection first must create it, since SQLite makes files but not folders.
    QString storePath() const { return sandbox.path(QStringLiteral("data/LocalCache.store")); }

    // GoogleTest builds a new fixture for each test, so no test sees a file left by another.
    AppDataSandbox sandbox;
};

TEST_F(CacheStoreTest, CreatesTheThreeKeyedTablesAtTheCurrentVersionInWalModePrivately) {
    CacheStore store(storePath());
    ASSERT_TRUE(store.isAvailable());

    RawConnection raw(storePath());
    EXPECT_EQ(raw.column(QStringLiteral("PRAGMA user_version")).value(0).toInt(),
              CacheStore::schemaVersion);
    // Write-ahead mode is recorded in the database file itself, which is why a second connection
    // can see what the store has chosen.
    EXPECT_EQ(raw.column(QStringLiteral("PRAGMA journal_mode")).value(0).toString(),
              QStringLiteral("wal"));
    // In a table_info row, column 1 is the name and column 5 the place in the primary key, counted
    // from 1, with 0 for columns outside it. The names are collected in table order, so the
    // comparisons below also fix the order of the columns.
    const auto primaryKey = [&](const QString& table) {
        QSqlQuery query(raw.db());
        EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        QStringList columns;
        QString key;
        while (query.next()) {
            columns.append(query.value(1).toString());
            if (query.value(5).toInt() == 1)
                key = query.value(1).toString();
        }
        return std::make_pair(columns, key);
    };
    EXPECT_EQ(primaryKey(QStringLiteral("CachedDayState")),
              std::make_pair(QStringList{"date", "jsonData", "fetchedAt"}, QString("date")));
    EXPECT_EQ(
        primaryKey(QStringLiteral("CachedThread")),
        std::make_pair(QStringList{"id", "threadLocalDate", "createdAt", "jsonData", "fetchedAt"},
                       QString("id")));
    // partsJSON has to stay last. SQLite stores a long row across a chain of pages, and a column
    // behind a long value can be reached just by walking that chain.
    EXPECT_EQ(primaryKey(QStringLiteral("CachedMessage")),
              std::make_pair(QStringList{"id", "threadLocalDate", "role", "orderIndex", "fetchedAt",
                                         "partsJSON"},
                             QString("id")));

    // The owner's bits are left out of the mask, so the checks demand no access for group and
    // others without prescribing what the owner may do.
    constexpr auto kGroupOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(storePath()) & kGroupOther, QFile::Permissions());
    EXPECT_EQ(QFile::permissions(QFileInfo(storePath()).path()) & kGroupOther,
              QFile::Permissions());
}

TEST_F(CacheStoreTest, DayStatesRoundTripAndAnUpsertReplacesTheDaysRow) {
    CacheStore store(storePath());
    // A day that was never stored is an ordinary answer, not an error; an unavailable store throws
    // instead.
    EXPECT_EQ(store.dayState(QStringLiteral("2025-03-10")), std::nullopt);

    store.upsertDayState({QStringLiteral("2025-03-10"), "{\"v\":1}", kAt});
    store.upsertDayState({QStringLiteral("2025-03-11"), "{\"v\":9}", kAt});
    // Same date as the first row, with other data and a time one minute later. Both must be the
    // new ones afterwards, and three upserts must leave two rows.
    store.upsertDayState({QStringLiteral("2025-03-10"), "{\"v\":2}", kAt.addSecs(60)});

    EXPECT_EQ(store.dayState(QStringLiteral("2025-03-10")),
              (CachedDayState{QStringLiteral("2025-03-10"), "{\"v\":2}", kAt.addSecs(60)}));
    EXPECT_EQ(store.dayState(QStringLiteral("2025-03-11"))->jsonData, QByteArray("{\"v\":9}"));
    RawConnection raw(storePath());
    EXPECT_EQ(raw.column(QStringLiteral("SELECT count(*) FROM CachedDayState")).value(0), 2);
}

TEST_F(CacheStoreTest, ThreadsRoundTripNewestDayFirstAndAReplaceDropsTheOldOnes) {
    CacheStore store(storePath());
    // Passed in oldest first below, so the expected newest-first result cannot come from insertion
    // order.
    const CachedThread older{QStringLiteral("t1"), QStringLiteral("2025-09-30"),
                             QStringLiteral("2025-09-30T07:00:00Z"), QByteArray("{}"), kAt};
    // Has no JSON at all, which must read back as nullopt and not as an empty byte array.
    const CachedThread newer{QStringLiteral("t2"), QStringLiteral("2025-10-02"),
                             QStringLiteral("2025-10-02T07:00:00Z"), std::nullopt, kAt};
    store.replaceThreads({older, newer});
    EXPECT_EQ(store.threads(), (QList<CachedThread>{newer, older}));

    const CachedThread only{QStringLiteral("t3"), QStringLiteral("2025-10-03"), QStringLiteral("x"),
                            QByteArray("{\"id\":\"t3\"}"), kAt};
    store.replaceThreads({only});
    EXPECT_EQ(store.threads(), QList<CachedThread>{only});
    // An empty list is a valid replacement and clears the table.
    store.replaceThreads({});
    EXPECT_TRUE(store.threads().isEmpty());
}

TEST_F(CacheStoreTest, DayKeysSortNaturallyNewestFirst) {
    // The month in "2025-9-30" is not padded. Compared as plain text it would come before
    // "2025-10-10", because '9' is greater than '1'; compared by number, 9 is less than 10 and it
    // lands after both October days.
    QStringList days{QStringLiteral("2025-9-30"), QStringLiteral("2025-10-02"),
                     QStringLiteral("2024-12-31"), QStringLiteral("2025-10-10")};
    CacheStore::sortDaysDescending(days);
    EXPECT_EQ(days, (QStringList{"2025-10-10", "2025-10-02", "2025-9-30", "2024-12-31"}));
}

TEST_F(CacheStoreTest, MessagesAreReplacedPerDayAndReadInTheirOrder) {
    CacheStore store(storePath());
    const QString day = QStringLiteral("2025-03-10");
    const QString other = QStringLiteral("2025-03-09");
    // The second day is a control: the replacements of the first day below must not touch it.
    store.replaceMessages(other, {message("o1", other, 0)});
    store.replaceMessages(day, {message("a", day, 0), message("b", day, 1), message("c", day, 2)});
    // The ids are primary keys, so the day's old rows must be gone before "a" and "c" can be
    // inserted again. "c" moves from index 2 to 0, "a" from 0 to 1 with new parts, and "b"
    // disappears.
    store.replaceMessages(day,
                          {message("c", day, 0), message("a", day, 1, "[{\"type\":\"text\"}]")});

    const QList<CachedMessage> rows = store.messages(day);
    EXPECT_EQ(ids(rows), (QStringList{"c", "a"}));
    EXPECT_EQ(rows.at(1), message("a", day, 1, "[{\"type\":\"text\"}]"));
    EXPECT_EQ(ids(store.messages(other)), QStringList{"o1"});

    store.replaceMessages(day, {});
    EXPECT_TRUE(store.messages(day).isEmpty());
    EXPECT_EQ(ids(store.messages(other)), QStringList{"o1"});
}

// Long messages (a long answer) read back byte for byte beside short ones,
// are replaced like them, and a failure after one leaves the day as it was.
TEST_F(CacheStoreTest, LongMessagesRoundTripBesideShortOnes) {
    CacheStore store(storePath());
    const QString day = QStringLiteral("2025-03-10");
    // The size counts the filler alone; the JSON around it adds 27 bytes, so a size of 100 gives
    // 127 bytes.
    const auto parts = [](char fill, qsizetype size) {
        return "[{\"type\":\"text\",\"text\":\"" + QByteArray(size, fill) + "\"}]";
    };
    const QList<CachedMessage> first = {
        message("a", day, 0), message("b", day, 1, parts('b', 300000)),
        message("c", day, 2, parts('c', 64 * 1024)), message("d", day, 3, parts('d', 100))};
    store.replaceMessages(day, first);
    EXPECT_EQ(store.messages(day), first);

    // Lengths change in both directions under the same ids: the filler of "b" shrinks from 300000
    // to 70000 bytes, while "a" grows from the two bytes of "[]" to more than 200000. "c" and "d"
    // must vanish.
    const QList<CachedMessage> second = {message("b", day, 0, parts('x', 70000)),
                                         message("a", day, 1, parts('y', 200000))};
    store.replaceMessages(day, second);
    EXPECT_EQ(store.messages(day), second);
    {
        RawConnection raw(storePath());
        // SQLite types each value, not each column. One distinct type over all rows shows that
        // both long messages were stored as blobs; a text value among them would add a second
        // entry.
        EXPECT_EQ(
            raw.column(QStringLiteral("SELECT DISTINCT typeof(partsJSON) FROM CachedMessage")),
            QVariantList{QStringLiteral("blob")});
        // ABORT undoes the failing statement but leaves the transaction open. Taking back the
        // delete and the earlier inserts is therefore up to the store, which is what the check
        // below relies on.
        raw.exec(
            QStringLiteral("CREATE TRIGGER poison BEFORE INSERT ON CachedMessage "
                           "WHEN NEW.id = 'poison' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }
    EXPECT_THROW(store.replaceMessages(
                     day, {message("e", day, 0, parts('e', 90000)), message("poison", day, 1)}),
                 CacheStoreError);
    EXPECT_EQ(store.messages(day), second);
}

// A file of the first schema, messages and all, as the app wrote it before
// the parts moved to the row's end: it opens with every row as it was, and
// long messages are then written into it like into a new one.
TEST_F(CacheStoreTest, AFileOfTheFirstSchemaKeepsItsRows) {
    const QString day = QStringLiteral("2025-03-10");
    const QByteArray longParts =
        "[{\"kind\":\"text\",\"id\":\"t\",\"text\":\"" + QByteArray(200000, 'l') + "\"}]";
    // SQLite would fail to open the file without its folder, and here the raw connection comes
    // before any store.
    QDir().mkpath(QFileInfo(storePath()).path());
    {
        RawConnection raw(storePath());
        raw.exec("PRAGMA journal_mode=WAL");
        raw.exec("CREATE TABLE CachedDayState (date TEXT PRIMARY KEY NOT NULL, jsonData BLOB NOT "
                 "NULL, fetchedAt INTEGER NOT NULL)");
        raw.exec("CREATE TABLE CachedThread (id TEXT PRIMARY KEY NOT NULL, threadLocalDate TEXT "
                 "NOT NULL, createdAt TEXT NOT NULL, jsonData BLOB, fetchedAt INTEGER NOT NULL)");
        // Here partsJSON stands before orderIndex and fetchedAt. This order is what the store has
        // to change while keeping the rows.
        raw.exec("CREATE TABLE CachedMessage (id TEXT PRIMARY KEY NOT NULL, threadLocalDate TEXT "
                 "NOT NULL, role TEXT NOT NULL, partsJSON BLOB NOT NULL, orderIndex INTEGER NOT "
                 "NULL, fetchedAt INTEGER NOT NULL)");
        raw.exec("CREATE INDEX CachedMessage_day ON CachedMessage (threadLocalDate, orderIndex)");
        QSqlQuery insert(raw.db());
        // Without a column list the values go by position, so the five bindings below must follow
        // the table above: id, day, parts, index, time, with the role fixed between day and parts.
        ASSERT_TRUE(insert.prepare("INSERT INTO CachedMessage VALUES (?, ?, 'user', ?, ?, ?)"));
        for (const CachedMessage& row :
             {message("a", day, 0, "[{\"x\":1}]"), message("b", day, 1, longParts),
              message("o", QStringLiteral("2025-03-09"), 0)}) {
            insert.addBindValue(row.id);
            insert.addBindValue(row.threadLocalDate);
            insert.addBindValue(row.partsJSON);
            insert.addBindValue(row.orderIndex);
            insert.addBindValue(row.fetchedAt.toMSecsSinceEpoch());
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
        // x'7b7d' is the two bytes "{}", which the day state must still hold after opening.
        raw.exec("INSERT INTO CachedDayState VALUES ('2025-03-10', x'7b7d', 5)");
        // The version tells the store which schema it has found. A new SQLite file says 0, so
        // without this line the tables above would not be marked as the first schema.
        raw.exec("PRAGMA user_version=1");
    }

    LogCapture logs;
    CacheStore store(storePath());
    ASSERT_TRUE(store.isAvailable());
    // Bringing an older file up to date is normal work and must not log, unlike discarding a
    // damaged one.
    EXPECT_TRUE(logs.lines(kLog).isEmpty());
    EXPECT_EQ(store.messages(day), (QList<CachedMessage>{message("a", day, 0, "[{\"x\":1}]"),
                                                         message("b", day, 1, longParts)}));
    EXPECT_EQ(ids(store.messages(QStringLiteral("2025-03-09"))), QStringList{"o"});
    EXPECT_EQ(store.dayState(day)->jsonData, QByteArray("{}"));

    // One byte longer than the parts already stored under this id, so content left over from
    // before the replacement would be noticed.
    const QList<CachedMessage> replaced = {message("b", day, 0, longParts + " "),
                                           message("c", day, 1)};
    store.replaceMessages(day, replaced);
    EXPECT_EQ(store.messages(day), replaced);
    RawConnection raw(storePath());
    EXPECT_EQ(raw.column(QStringLiteral("PRAGMA user_version")).value(0).toInt(),
              CacheStore::schemaVersion);
    // The names come in table order, so the last one shows that the parts now end the row.
    EXPECT_EQ(raw.column(QStringLiteral("SELECT name FROM pragma_table_info('CachedMessage')"))
                  .last()
                  .toString(),
              QStringLiteral("partsJSON"));
    // SQLite drops a table's indexes together with the table, so an upgrade that rebuilds the
    // table has to create this one again.
    EXPECT_EQ(raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                        "name = 'CachedMessage_day'")),
              QVariantList{QStringLiteral("CachedMessage_day")});
}

TEST_F(CacheStoreTest, RecentMessageDaysAreTheNewestDistinctDays) {
    CacheStore store(storePath());
    EXPECT_TRUE(store.recentMessageDays(7).isEmpty());
    for (int d = 1; d <= 9; ++d) {
        // Pads the day to two digits with zeros, so 3 gives "2025-03-03".
        const QString day = QStringLiteral("2025-03-%1").arg(d, 2, 10, QChar(u'0'));
        // Two messages a day make the difference between days and rows visible. The ids contain
        // the day because they must be unique across the whole table.
        store.replaceMessages(day, {message("m" + day, day, 0), message("n" + day, day, 1)});
    }
    EXPECT_EQ(store.recentMessageDays(7),
              (QStringList{"2025-03-09", "2025-03-08", "2025-03-07", "2025-03-06", "2025-03-05",
                           "2025-03-04", "2025-03-03"}));
    // The limit counts days, not messages: two days with two messages each give four rows.
    EXPECT_EQ(store.messagesOfRecentDays(2).size(), 4);
}

TEST_F(CacheStoreTest, AFailedReplaceLeavesTheDayAsItWas) {
    CacheStore store(storePath());
    const QString day = QStringLiteral("2025-03-10");
    store.replaceMessages(day, {message("a", day, 0), message("b", day, 1)});
    store.replaceThreads({{QStringLiteral("t1"), day, QStringLiteral("x"), std::nullopt, kAt}});
    {
        // Triggers belong to the file's schema, so they also act on the store's own connection and
        // stay after this one is closed.
        RawConnection raw(storePath());
        raw.exec(
            QStringLiteral("CREATE TRIGGER poison BEFORE INSERT ON CachedMessage "
                           "WHEN NEW.id = 'poison' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        raw.exec(
            QStringLiteral("CREATE TRIGGER poisonThread BEFORE INSERT ON CachedThread "
                           "WHEN NEW.id = 'poison' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }

    // The delete and the first insert have run when the second insert fails.
    EXPECT_THROW(store.replaceMessages(day, {message("c", day, 0), message("poison", day, 1)}),
                 CacheStoreError);
    EXPECT_EQ(ids(store.messages(day)), (QStringList{"a", "b"}));
    EXPECT_THROW(store.replaceThreads(
                     {{QStringLiteral("t2"), day, QStringLiteral("x"), std::nullopt, kAt},
                      {QStringLiteral("poison"), day, QStringLiteral("x"), std::nullopt, kAt}}),
                 CacheStoreError);
    // Stops the test here when the list is empty, because the next line reads its first element.
    ASSERT_EQ(store.threads().size(), 1);
    EXPECT_EQ(store.threads().at(0).id, QStringLiteral("t1"));

    // The store goes on working after the failures.
    store.replaceMessages(day, {message("c", day, 0)});
    EXPECT_EQ(ids(store.messages(day)), QStringList{"c"});
}

TEST_F(CacheStoreTest, AKilledWriterLeavesExactlyWhatItCommitted) {
    const QString day = QStringLiteral("2025-03-10");
    // No database is open at this point. SQLite connections must not be carried across a fork, so
    // parent and child each open their own afterwards.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The writer: commits one day, starts another write and dies in the
        // middle of it, without closing anything.
        {
            CacheStore store(storePath());
            store.replaceMessages(day, {message("a", day, 0), message("b", day, 1)});
            store.upsertDayState({day, "{\"v\":1}", kAt});
            RawConnection raw(storePath());
            // Takes the write lock at once. The delete and insert that follow are never committed,
            // so neither may be visible when the parent reopens the file.
            raw.exec(QStringLiteral("BEGIN IMMEDIATE"));
            raw.exec(QStringLiteral("DELETE FROM CachedMessage"));
            raw.exec(QStringLiteral("INSERT INTO CachedDayState VALUES ('2025-03-11', x'00', 0)"));
            ::raise(SIGKILL);
        }
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child's failed expectations are lost with its memory, so the parent judges by how it
    // ended. Death by SIGKILL shows that it got through its writes; reaching _exit(3) would count
    // as a normal exit and fail here.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    // The committed rows sit in the write-ahead log, not yet in the file.
    EXPECT_GT(QFileInfo(storePath() + QStringLiteral("-wal")).size(), 0);

    LogCapture logs;
    CacheStore reopened(storePath());
    ASSERT_TRUE(reopened.isAvailable());
    EXPECT_EQ(ids(reopened.messages(day)), (QStringList{"a", "b"}));
    EXPECT_EQ(reopened.dayState(day)->jsonData, QByteArray("{\"v\":1}"));
    // This row was in the open transaction. Recovery replays just what was committed, so the day
    // must be absent.
    EXPECT_EQ(reopened.dayState(QStringLiteral("2025-03-11")), std::nullopt);
    // Recovering from the write-ahead log is part of a normal opening and is not reported.
    EXPECT_TRUE(logs.lines(kLog).isEmpty());
}

TEST_F(CacheStoreTest, ADamagedOrForeignFileGivesAnEmptyWorkingCacheAndOneLogLine) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
    };
    // The three cases fail at different depths: a file without SQLite's signature, one with the
    // signature but an invalid header behind it, and a sound database whose version is higher than
    // the store knows.
    const QList<Case> cases = {
        {"not a database",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(8192, '\x5a'));
         }},
        {"damaged header",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // The first 16 bytes are SQLite's signature and stay intact. The page size follows at
             // offset 16, and the bytes written here make it a value SQLite does not accept.
             file.seek(16);
             file.write("\xff\xff\xff\xff\xff\xff\xff\xff");
         }},
        {"newer schema",
         [](const QString& path) { RawConnection(path).exec("PRAGMA user_version=99"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the whole folder, so write-ahead files of the previous case cannot be applied to
        // the next one's database.
        QDir(QFileInfo(storePath()).path()).removeRecursively();
        {
            CacheStore store(storePath());
            store.upsertDayState({QStringLiteral("2025-03-10"), "{}", kAt});
        }
        c.spoil(storePath());

        // Created after the file is spoiled, so it sees just the opening that has to deal with it.
        LogCapture logs;
        CacheStore store(storePath());
        ASSERT_TRUE(store.isAvailable());
        EXPECT_EQ(store.dayState(QStringLiteral("2025-03-10")), std::nullopt);
        EXPECT_EQ(logs.lines(kLog).size(), 1);
        // Being available is not enough: the replacement file must also take a write and give it
        // back.
        store.upsertDayState({QStringLiteral("2025-03-12"), "{}", kAt});
        EXPECT_TRUE(store.dayState(QStringLiteral("2025-03-12")).has_value());
    }
}

TEST_F(CacheStoreTest, AStoreThatCannotBeOpenedForNowIsKeptForTheNextLaunch) {
    struct Case {
        const char* name;
        // Makes the file unusable for now and returns what undoes it;
        // nothing when this machine cannot make it unusable.
        std::function<std::optional<std::function<void()>>(const QString&)> block;
    };
    const QList<Case> cases = {
        {"held by another process",
         [](const QString& path) -> std::optional<std::function<void()>> {
             // Shared, because a std::function needs a copyable target and a RawConnection must
             // not be copied: its destructor removes the connection by name.
             auto other = std::make_shared<RawConnection>(path);
             // In write-ahead mode BEGIN EXCLUSIVE alone would still let others read. This locking
             // mode, set before the first access, keeps them out altogether.
             other->exec("PRAGMA locking_mode=EXCLUSIVE");
             other->exec("BEGIN EXCLUSIVE");
             other->exec("DELETE FROM CachedThread");
             return [other]() mutable {
                 other->exec("ROLLBACK");
                 // In exclusive locking mode the lock outlives the transaction, so the rollback is
                 // not enough; closing the connection frees the file.
                 other.reset();
             };
         }},
        {"read-only file",
         [](const QString& path) -> std::optional<std::function<void()>> {
             QFile::setPermissions(path, QFile::ReadOwner);
             // File modes do not bind the superuser; an immutable file does.
             const bool immutable =
                 ::geteuid() == 0 &&
                 QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
             // The immutable flag has to go first, since the permissions of an immutable file
             // cannot be changed.
             const std::function<void()> release = [path, immutable] {
                 if (immutable)
                     QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
                 QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
             };
             // Tests the result instead of trusting the steps above: if the file still opens for
             // writing, the block did not take hold, so it is undone and the case reported as
             // impossible here.
             if (QFile file(path); file.open(QIODevice::ReadWrite)) {
                 release();
                 return std::nullopt;
             }
             return release;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(storePath()).path()).removeRecursively();
        {
            CacheStore store(storePath());
            store.upsertDayState({QStringLiteral("2025-03-10"), "{\"kept\":1}", kAt});
        }
        const std::optional<std::function<void()>> blocked = c.block(storePath());
        // Leaves the whole test, not just this round of the loop, so cases listed after this one
        // would not run either.
        if (!blocked)
            GTEST_SKIP() << c.name << ": cannot be arranged on this machine";
        // Undone whatever the checks below find, so the folder can go.
        std::shared_ptr<void> release(nullptr, [&](void*) { (*blocked)(); });
        {
            LogCapture logs;
            CacheStore store(storePath());
            // This is the opposite of a damaged file, which is replaced by an empty cache. Here
            // the data may be good, so the store gives up for this launch and leaves the file
            // alone.
            EXPECT_FALSE(store.isAvailable());
            EXPECT_FALSE(store.unavailableReason().isEmpty());
            const QStringList lines = logs.texts(kLog);
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines.first().startsWith(
                QStringLiteral("cache unavailable for this launch, files kept:")));
            EXPECT_EQ(logs.lines(kLog).first().type, QtCriticalMsg);
            // Reading throws instead of answering nullopt, so a caller can tell "no cache" from
            // "day not cached".
            EXPECT_THROW(store.dayState(QStringLiteral("2025-03-10")), CacheStoreError);
        }
        // A shared_ptr calls its deleter even when it holds a null pointer, so this line lifts the
        // block. If an assertion leaves the loop earlier, the destructor does it.
        release.reset();
        // The next launch finds every cached day as it was.
        CacheStore later(storePath());
        ASSERT_TRUE(later.isAvailable());
        ASSERT_TRUE(later.dayState(QStringLiteral("2025-03-10")).has_value());
        EXPECT_EQ(later.dayState(QStringLiteral("2025-03-10"))->jsonData, "{\"kept\":1}");
    }
}

TEST_F(CacheStoreTest, StartUpDoesNotWaitOutALockHeldElsewhere) {
    {
        CacheStore store(storePath());
        store.upsertDayState({QStringLiteral("2025-03-10"), "{\"kept\":1}", kAt});
    }
    // Another process holds the store and lets go a few seconds later: far
    // longer than start-up waits, far shorter than a statement's wait.
    std::promise<void> locked;
    // The connection is opened, used and closed inside this thread, as Qt requires.
    std::thread holder([&] {
        RawConnection other(storePath());
        other.exec("PRAGMA locking_mode=EXCLUSIVE");
        other.exec("BEGIN EXCLUSIVE");
        other.exec("DELETE FROM CachedThread");
        // Signals once the lock is really held. Without it the store below might open first and
        // find the file free.
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        other.exec("ROLLBACK");
    });
    locked.get_future().wait();
    {
        LogCapture logs;
        // Waiting is detected by the outcome, not by a clock: a constructor that sat out the three
        // seconds would find the lock released and become available.
        CacheStore store(storePath());
        // It went on without the cache instead of waiting for the lock.
        EXPECT_FALSE(store.isAvailable());
    }
    // By the time the thread has ended, its connection is closed and the lock gone, so the next
    // store meets a free file.
    holder.join();
    CacheStore later(storePath());
    ASSERT_TRUE(later.isAvailable());
    EXPECT_TRUE(later.dayState(QStringLiteral("2025-03-10")).has_value());
}

TEST_F(CacheStoreTest, WithoutItsFolderTheStoreIsUnavailableAndSaysSo) {
    // A plain file takes the place of the "data" folder, so the folder cannot be created and no
    // database can be opened in it.
    QFile blocker(sandbox.path(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LogCapture logs;
    CacheStore store(storePath());
    EXPECT_FALSE(store.isAvailable());
    EXPECT_FALSE(store.unavailableReason().isEmpty());
    ASSERT_EQ(logs.lines(kLog).size(), 1);
    EXPECT_TRUE(logs.lines(kLog).at(0).text.startsWith(QStringLiteral("cache unavailable")));
    EXPECT_THROW(store.dayState(QStringLiteral("2025-03-10")), CacheStoreError);
    // Writing throws as well, even for an empty list that would store no row.
    EXPECT_THROW(store.replaceMessages(QStringLiteral("2025-03-10"), {}), CacheStoreError);
    // Nothing was put anywhere else instead.
    EXPECT_FALSE(QFileInfo::exists(QDir::temp().filePath(QStringLiteral("LocalCache.store"))));
}

} // namespace
