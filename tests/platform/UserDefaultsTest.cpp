/*
 * Exercises a settings store that keeps typed values in one CBOR file, mostly by writing with one
 * instance and reading with a second one opened on the same path, so that results come from disk
 * and not from memory. A setter's return value tells whether the save reached the disk; the value
 * stays readable in memory even when it did not. Further tests put damaged, oversized, linked or
 * non-regular files in the file's place before opening it, then check what is loaded, what is
 * logged and what lies in the folder afterwards. The fixture's sandbox holds the files, while the
 * file size limit used by one test applies to the whole process.
 */
#include "platform/UserDefaults.h"

#include "support/AppDataSandbox.h"
#include "support/FifoInPlace.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One key read through all eight typed getters, so that a test can show a value answers to its own
// kind and to no other.
struct Kinds {
    std::optional<bool> b;
    std::optional<qint64> i;
    std::optional<double> d;
    std::optional<QString> s;
    std::optional<QByteArray> data;
    std::optional<QDateTime> date;
    std::optional<QCborArray> array;
    std::optional<QCborMap> map;

    // The braces fill the members by position, so the getters must stay in the order in which the
    // fields are declared.
    static Kinds of(const UserDefaults& defaults, const QString& key) {
        return {defaults.boolValue(key),   defaults.integerValue(key),   defaults.doubleValue(key),
                defaults.stringValue(key), defaults.dataValue(key),      defaults.dateValue(key),
                defaults.arrayValue(key),  defaults.dictionaryValue(key)};
    }
    // How many getters returned a value. 1 means nothing was converted: a stored integer 1 must
    // not also read as true or as 1.0. 0 means the key is absent.
    int present() const {
        return int(b.has_value()) + int(i.has_value()) + int(d.has_value()) + int(s.has_value()) +
               int(data.has_value()) + int(date.has_value()) + int(array.has_value()) +
               int(map.has_value());
    }
};

class UserDefaultsTest : public ::testing::Test {
protected:
    // The fixture, and the sandbox with it, is built anew for each test, so no settings carry over
    // from one test to the next.
    QString file() const { return sandbox.path(QStringLiteral("data/app/UserDefaults.cbor")); }

    AppDataSandbox sandbox;
};

TEST_F(UserDefaultsTest, EveryKindSurvivesAReopenAndReadsOnlyAsItself) {
    // The 250 milliseconds are there to catch a date format that keeps whole seconds only.
    const QDateTime when =
        QDateTime::fromString(QStringLiteral("2025-03-10T08:15:30.250Z"), Qt::ISODateWithMs);
    QCborMap nested;
    // The length is given because the first byte is zero; read as a C string, the literal would
    // end before it began.
    nested.insert(QStringLiteral("bytes"), QCborValue(QByteArray("\x00\x01", 2)));
    nested.insert(QStringLiteral("flag"), QCborValue(false));
    nested.insert(QStringLiteral("text"), QCborValue(QStringLiteral("true")));
    {
        // The values are chosen to be easily confused: true, 1, 1.0, the text "true" and the bytes
        // "true". A store that lost the kind on disk, or converted on reading, would make
        // present() return more than 1 below.
        UserDefaults defaults(file());
        EXPECT_TRUE(defaults.setBool(QStringLiteral("bool"), true));
        EXPECT_TRUE(defaults.setInteger(QStringLiteral("int"), 1));
        EXPECT_TRUE(defaults.setDouble(QStringLiteral("double"), 1.0));
        EXPECT_TRUE(defaults.setString(QStringLiteral("string"), QStringLiteral("true")));
        EXPECT_TRUE(defaults.setData(QStringLiteral("data"), QByteArray("true")));
        EXPECT_TRUE(defaults.setDate(QStringLiteral("date"), when));
        EXPECT_TRUE(defaults.setArray(QStringLiteral("array"),
                                      QCborArray{QCborValue(1), QCborValue(QStringLiteral("a"))}));
        EXPECT_TRUE(defaults.setDictionary(QStringLiteral("map"), nested));
    }

    const UserDefaults reopened(file());
    const Kinds b = Kinds::of(reopened, QStringLiteral("bool"));
    EXPECT_EQ(b.b, true);
    EXPECT_EQ(b.present(), 1);
    const Kinds i = Kinds::of(reopened, QStringLiteral("int"));
    EXPECT_EQ(i.i, 1);
    EXPECT_EQ(i.present(), 1);
    const Kinds d = Kinds::of(reopened, QStringLiteral("double"));
    EXPECT_EQ(d.d, 1.0);
    EXPECT_EQ(d.present(), 1);
    const Kinds s = Kinds::of(reopened, QStringLiteral("string"));
    EXPECT_EQ(s.s, QStringLiteral("true"));
    EXPECT_EQ(s.present(), 1);
    const Kinds data = Kinds::of(reopened, QStringLiteral("data"));
    EXPECT_EQ(data.data, QByteArray("true"));
    EXPECT_EQ(data.present(), 1);
    const Kinds date = Kinds::of(reopened, QStringLiteral("date"));
    // Stops the test here when the date is missing, since dereferencing an empty optional is
    // undefined behaviour.
    ASSERT_TRUE(date.date.has_value());
    EXPECT_EQ(*date.date, when);
    EXPECT_EQ(date.present(), 1);
    const Kinds array = Kinds::of(reopened, QStringLiteral("array"));
    EXPECT_EQ(array.array, (QCborArray{QCborValue(1), QCborValue(QStringLiteral("a"))}));
    EXPECT_EQ(array.present(), 1);
    const Kinds map = Kinds::of(reopened, QStringLiteral("map"));
    ASSERT_TRUE(map.map.has_value());
    EXPECT_TRUE(map.map->value(QStringLiteral("bytes")).isByteArray());
    EXPECT_TRUE(map.map->value(QStringLiteral("flag")).isBool());
    EXPECT_TRUE(map.map->value(QStringLiteral("text")).isString());
    EXPECT_EQ(*map.map, nested);
    EXPECT_EQ(map.present(), 1);

    EXPECT_EQ(Kinds::of(reopened, QStringLiteral("absent")).present(), 0);
    EXPECT_FALSE(reopened.contains(QStringLiteral("absent")));
}

TEST_F(UserDefaultsTest, RemovingAndNullValuesDropTheKeyOnDisk) {
    {
        UserDefaults defaults(file());
        defaults.setString(QStringLiteral("a"), QStringLiteral("x"));
        defaults.setString(QStringLiteral("b"), QStringLiteral("y"));
        defaults.setString(QStringLiteral("c"), QStringLiteral("z"));
        EXPECT_TRUE(defaults.remove(QStringLiteral("a")));
        // Storing a null counts as removing the key, so b must be gone after the reopen just like
        // a.
        EXPECT_TRUE(defaults.setValue(QStringLiteral("b"), QCborValue(QCborValue::Null)));
        // Removing a key that was never set is a success, not an error.
        EXPECT_TRUE(defaults.remove(QStringLiteral("never-set")));
    }
    const UserDefaults reopened(file());
    EXPECT_EQ(reopened.keys(), QStringList{QStringLiteral("c")});
}

TEST_F(UserDefaultsTest, WritesReplaceTheFileWholeAndPrivately) {
    UserDefaults defaults(file());
    ASSERT_TRUE(defaults.setString(QStringLiteral("k"), QStringLiteral("old")));
    // Read through a lambda called on the spot, so that the file is closed again before the link
    // is made and the next save runs.
    const QByteArray before = [&] {
        QFile f(file());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    // A second name for the file as it is now: an in-place rewrite would
    // change what it shows, a replace-by-rename leaves it as it was.
    const QString link = sandbox.path(QStringLiteral("before.cbor"));
    ASSERT_EQ(::link(QFile::encodeName(file()).constData(), QFile::encodeName(link).constData()),
              0);

    ASSERT_TRUE(defaults.setString(QStringLiteral("k"), QStringLiteral("new")));

    QFile old(link);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    // A new instance on the same path has nothing in memory, so this proves that the new value is
    // in the file.
    EXPECT_EQ(UserDefaults(file()).stringValue(QStringLiteral("k")), QStringLiteral("new"));

    // Nothing but the settings file is left behind, and only its owner can
    // read it or enter its folders.
    const QDir folder = QFileInfo(file()).dir();
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("UserDefaults.cbor")});
    // Qt also reports what the current user may do, as separate flags. The mask drops those and
    // leaves the owner, group and other bits, so the file must come out as 0600 and its folder as
    // 0700.
    constexpr auto kAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(file()) & kAll, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFile::permissions(folder.path()) & kAll,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(UserDefaultsTest, ADamagedFileIsKeptAsADatedCopyAndEveryReadableEntrySalvaged) {
    // A whole file of four entries, then the same cut off inside its third.
    QCborMap whole;
    // QCborMap keeps its entries in the order of insertion, so the encoded file has them in this
    // order and the cut below falls into the third.
    whole.insert(QStringLiteral("onboarding.done"), true);
    whole.insert(QStringLiteral("reminders.v1.reminder.lunch.hour"), 12);
    whole.insert(QStringLiteral("scale.bindings"),
                 QCborArray{QStringLiteral("scale-1"), QStringLiteral("scale-2")});
    whole.insert(QStringLiteral("notifications.authorization"), QStringLiteral("allowed"));
    const QByteArray bytes = QCborValue(whole).toCbor();
    // Keeps "sca" of a string whose head announces seven bytes. The array's first element is still
    // whole, but an entry is salvaged entirely or not at all, so "scale.bindings" is lost. Of four
    // declared entries two are kept and one is cut, which leaves the 1 further entry that the log
    // line has to mention.
    const QByteArray cut = bytes.left(bytes.indexOf("scale-2") + 3);

    struct Case {
        const char* name;
        QByteArray bytes;
        // Listed in sorted order, because the loaded keys are sorted before they are compared.
        QStringList kept;
        const char* lost;
    };
    const Case cases[] = {
        {"cut off",
         cut,
         {QStringLiteral("onboarding.done"), QStringLiteral("reminders.v1.reminder.lunch.hour")},
         "lost the cut-off entry \"scale.bindings\" and 1 further entries"},
        {"garbage", QByteArray("\xff\x00garbage{", 9), {}, "lost everything in it"},
        {"empty", QByteArray(), {}, "lost everything in it"},
        {"an array", QCborValue(QCborArray{1, 2}).toCbor(), {}, "lost everything in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty folder; otherwise the damaged copy from the case before
        // would be counted below, where exactly one is expected.
        QDir(QFileInfo(file()).path()).removeRecursively();
        QDir().mkpath(QFileInfo(file()).path());
        QFile damaged(file());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(c.bytes);
        damaged.close();

        // Must exist before the settings are opened, or the line about the damage would be missed.
        LogCapture logs;
        UserDefaults defaults(file());
        QStringList keys = defaults.keys();
        keys.sort();
        EXPECT_EQ(keys, c.kept);
        // Only the cut-off case keeps two entries; the other cases have no values to check.
        if (c.kept.size() == 2) {
            EXPECT_EQ(defaults.boolValue(QStringLiteral("onboarding.done")), true);
            EXPECT_EQ(defaults.integerValue(QStringLiteral("reminders.v1.reminder.lunch.hour")),
                      12);
        }
        const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.UserDefaults"));
        // One line for one damaged file. It is an ASSERT because first() needs a list that is not
        // empty.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains(QLatin1String(c.lost))) << lines.first().toStdString();

        // The damaged file stays beside the new one, untouched by the next save.
        ASSERT_TRUE(defaults.setBool(QStringLiteral("fresh"), true));
        const QStringList copies = QDir(QFileInfo(file()).path())
                                       .entryList({QStringLiteral("UserDefaults.cbor.damaged-*")});
        ASSERT_EQ(copies.size(), 1);
        // The log line has to name the copy, as that is how the user's old settings can be found
        // again.
        EXPECT_TRUE(lines.first().contains(copies.first()));
        QFile copy(QFileInfo(file()).dir().filePath(copies.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // This holds for the empty file too: it is also set aside, as a copy of zero bytes.
        EXPECT_EQ(copy.readAll(), c.bytes);
        EXPECT_EQ(copy.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        UserDefaults reopened(file());
        // The save writes the salvaged entries back along with the new one: 2 + 1 = 3 keys for the
        // cut-off file, and 0 + 1 = 1 for the others.
        EXPECT_EQ(reopened.keys().size(), c.kept.size() + 1);
        EXPECT_EQ(reopened.boolValue(QStringLiteral("fresh")), true);
    }
}

TEST_F(UserDefaultsTest, AWriteThatCannotReachItsFolderKeepsTheValueInMemoryAndSaysSo) {
    // A plain file where the settings folder should be.
    QFile blocker(sandbox.path(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LogCapture logs;
    // The path runs through a plain file, so the folder can be neither created nor entered,
    // whatever rights the process has.
    UserDefaults defaults(sandbox.path(QStringLiteral("blocked/UserDefaults.cbor")));
    // False reports the failed save only; the next line shows that the value was taken over all
    // the same.
    EXPECT_FALSE(defaults.setInteger(QStringLiteral("n"), 7));
    EXPECT_EQ(defaults.integerValue(QStringLiteral("n")), 7);
    EXPECT_FALSE(logs.lines(QStringLiteral("com.kolvane.app.UserDefaults")).isEmpty());
}

TEST_F(UserDefaultsTest, TheSharedInstanceLivesInTheAppsPrivateDataFolder) {
    const QString path = UserDefaults::standardFilePath();
    // Guards the other tests as well: if the standard path lay outside the sandbox, code using the
    // shared instance in a test would write to the user's real settings.
    EXPECT_TRUE(path.startsWith(sandbox.root())) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/UserDefaults.cbor")));
}

TEST_F(UserDefaultsTest, SalvageKeepsEveryEntryLyingWholeBeforeTheCut) {
    // Entries of every kind, the weigh-in outbox's list of records among them,
    // written one after another behind a map head, as a save writes them.
    QCborMap weighIn;
    weighIn.insert(QStringLiteral("id"), QStringLiteral("w-1"));
    weighIn.insert(QStringLiteral("kg"), 81.4);
    const std::pair<QString, QCborValue> entries[] = {
        {QStringLiteral("onboarding.done"), true},
        {QStringLiteral("reminders.v1.reminder.lunch.hour"), 12},
        {QStringLiteral("scale.weighInOutbox.v1"), QCborArray{weighIn, weighIn}},
        {QStringLiteral("guest.expiresAt.v1"),
         QCborValue(QDateTime(QDate(2025, 3, 10), QTime(9, 30), Qt::UTC))},
        {QStringLiteral("analytics.deviceKey"), QByteArray("\x01\x02\x03", 3)},
        {QStringLiteral("notifications.authorization"), QStringLiteral("allowed")},
    };
    const int count = int(std::size(entries));
    QByteArray body;
    QList<qint64> ends; // where each entry ends, counted from the end of the head
    for (const auto& [key, value] : entries) {
        // A CBOR map is its head followed by each key and its value in turn, so joining the single
        // encodings gives the same body as encoding a whole map, with every entry's end known
        // exactly.
        body += QCborValue(key).toCbor() + value.toCbor();
        ends << body.size();
    }
    // Builds a map head by hand, so that it can declare a number of entries other than the real
    // one. Below 24 the count sits in the head byte itself: 6 gives a6. Otherwise bb is followed
    // by the count as eight bytes, highest first: 2^40 gives bb 00 00 01 00 00 00 00 00.
    const auto head = [](quint64 declared) {
        if (declared < 24)
            return QByteArray(1, char(0xa0 + declared));
        QByteArray bytes(1, char(0xbb));
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += char((declared >> shift) & 0xff);
        return bytes;
    };
    // Writes the bytes as the settings file in a folder made anew, opens it and returns all that
    // was salvaged. The folder is cleared because a damaged load leaves a copy behind, and this
    // runs once for every cut.
    const auto load = [this](const QByteArray& bytes) {
        QDir(QFileInfo(file()).path()).removeRecursively();
        QDir().mkpath(QFileInfo(file()).path());
        QFile damaged(file());
        EXPECT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(bytes);
        damaged.close();
        LogCapture quiet;
        UserDefaults defaults(file());
        // Maps sorted by key on both sides make the comparison independent of the order in which
        // keys() lists the entries.
        QMap<QString, QCborValue> kept;
        for (const QString& key : defaults.keys())
            kept.insert(key, defaults.value(key));
        return kept;
    };
    // The expected result, worked out without the parser. The ends only grow, so the loop may stop
    // at the first entry that reaches past the cut. The argument counts body bytes, without the
    // head.
    const auto wholeBefore = [&](qint64 bodyBytes) {
        QMap<QString, QCborValue> whole;
        for (int i = 0; i < count && ends[i] <= bodyBytes; ++i)
            whole.insert(entries[i].first, entries[i].second);
        return whole;
    };

    // Cut anywhere: every entry that lies whole before the cut is kept, the
    // one just before it too, and nothing else.
    const QByteArray bytes = head(count) + body;
    // Six entries give a head of one byte, hence cut - 1 body bytes. The first entry takes 16
    // bytes for its key and 1 for true, so it ends at 17: a cut at 17 leaves 16 body bytes and
    // keeps nothing, a cut at 18 keeps it. The loop starts at 1 so that the head is there, and
    // stops short of the full length, which would not be damaged.
    for (qint64 cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(load(bytes.left(cut)), wholeBefore(cut - 1));
    }
    // A head that promises more entries than follow keeps all that do.
    for (const quint64 declared : {quint64(count + 1), quint64(count + 100), quint64(1) << 40}) {
        SCOPED_TRACE(declared);
        EXPECT_EQ(load(head(declared) + body), wholeBefore(body.size()));
    }
}

TEST_F(UserDefaultsTest, AFifoInPlaceOfTheFileIsNotReadAndTheSettingsStartEmpty) {
    QDir().mkpath(QFileInfo(file()).path());
    // Opening a FIFO for reading normally waits until someone opens it for writing, so a loader
    // that simply opened the path would hang instead of failing.
    const FifoInPlace fifo(file());
    ASSERT_TRUE(fifo.made());
    LogCapture logs;
    UserDefaults defaults(file());
    EXPECT_TRUE(defaults.keys().isEmpty());
    const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.UserDefaults"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("settings file is a FIFO: not read")))
        << lines.first().toStdString();
    // No copy of it is made; the next change puts a whole file in its place.
    EXPECT_TRUE(defaults.setBool(QStringLiteral("fresh"), true));
    // The save has put a regular file where the FIFO was, rather than writing into the FIFO.
    EXPECT_TRUE(QFileInfo(file()).isFile());
    EXPECT_EQ(UserDefaults(file()).boolValue(QStringLiteral("fresh")), true);
}

// A file far larger than the app writes is not read, but it may still be the
// user's settings (a list that grew without bound): the next change must not
// replace it, so it is moved aside before anything is written.
TEST_F(UserDefaultsTest, AnOversizedFileIsSetAsideUnreadBeforeTheFirstWrite) {
    QDir().mkpath(QFileInfo(file()).path());
    QCborMap settings;
    settings.insert(QStringLiteral("onboarding.done"), true);
    // The 16 MiB of payload bring the encoded file slightly above that size. The bytes are valid
    // CBOR, so size alone is the reason for not reading it.
    settings.insert(QStringLiteral("scale.weighInOutbox.v1"), QByteArray(16 * 1024 * 1024, 'w'));
    const QByteArray bytes = QCborValue(settings).toCbor();
    {
        QFile oversized(file());
        ASSERT_TRUE(oversized.open(QIODevice::WriteOnly));
        ASSERT_EQ(oversized.write(bytes), bytes.size());
    }
    LogCapture logs;
    UserDefaults defaults(file());
    // Even the small entry ahead of the large one is not loaded: unlike a damaged file, an
    // oversized one is not salvaged in part.
    EXPECT_TRUE(defaults.keys().isEmpty());
    const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.UserDefaults"));
    ASSERT_EQ(lines.size(), 1);
    // Listed before anything is set, which shows that the file is moved on opening and not first
    // by a save.
    const QStringList aside =
        QDir(QFileInfo(file()).path()).entryList({QStringLiteral("UserDefaults.cbor.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("settings file is larger than")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("it is kept as ") + aside.first()))
        << lines.first().toStdString();

    EXPECT_TRUE(defaults.setBool(QStringLiteral("fresh"), true));
    QFile kept(QFileInfo(file()).dir().filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both arrays of 16 MiB on a
    // mismatch.
    EXPECT_TRUE(kept.readAll() == bytes);
    // The new file starts from nothing; the old entries live on only in the file set aside.
    EXPECT_EQ(UserDefaults(file()).keys(), QStringList{QStringLiteral("fresh")});
}

// The process may write no file larger than `bytes` while this lives: writes
// past it fail as on a full disk (a short write, then an error), without the
// signal that would end the process.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, so there is no moment in which an
    // oversized write could end the process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
        // process could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undone in reverse order: the old limit is back before the signal gets its old handler.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Has to be checked before relying on the limit; when setrlimit fails, writes go through as
    // usual and the test would prove nothing.
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

TEST_F(UserDefaultsTest, AWriteThatRunsOutOfRoomFailsAndKeepsTheOldFileWhole) {
    {
        UserDefaults first(file());
        ASSERT_TRUE(first.setBool(QStringLiteral("onboarding.done"), true));
    }
    // Gives an empty array when the file cannot be opened. That is why the first result is
    // asserted not to be empty: two failed reads would otherwise compare as equal.
    const auto fileBytes = [this] {
        QFile settings(file());
        return settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes();
    ASSERT_FALSE(before.isEmpty());

    UserDefaults defaults(file());
    QCborMap weighIn;
    weighIn.insert(QStringLiteral("id"), QStringLiteral("w-1"));
    // Each n takes one byte in the file, so this entry alone needs 65536 bytes against the limit
    // of 4096, and the save must fail partway.
    weighIn.insert(QStringLiteral("note"), QString(64 * 1024, QLatin1Char('n')));
    const QString key = QStringLiteral("scale.weighInOutbox.v1");
    {
        LogCapture logs;
        // Lives only to the end of this block, so that the later saves have room again.
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.set());
        EXPECT_FALSE(defaults.setArray(key, QCborArray{weighIn}));
        const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.UserDefaults"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("cannot write settings:")))
            << lines.first().toStdString();
    }
    // The old file is whole, nothing of the attempt is left beside it, and
    // the value is kept in memory.
    EXPECT_TRUE(fileBytes() == before);
    EXPECT_EQ(QDir(QFileInfo(file()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("UserDefaults.cbor")});
    // The failed setter has not rolled the value back, while the file on disk, read next, still
    // has only the old key.
    EXPECT_EQ(defaults.arrayValue(key), QCborArray{weighIn});
    EXPECT_EQ(UserDefaults(file()).keys(), QStringList{QStringLiteral("onboarding.done")});

    // With room again, the next change saves it too.
    EXPECT_TRUE(defaults.setBool(QStringLiteral("fresh"), true));
    const UserDefaults reopened(file());
    EXPECT_EQ(reopened.arrayValue(key), QCborArray{weighIn});
    EXPECT_EQ(reopened.boolValue(QStringLiteral("fresh")), true);
}

} // namespace

TEST_F(UserDefaultsTest, ALinkedSettingsFileIsWrittenInItsTargetsPlaceAndStaysALink) {
    // As a dotfile manager leaves it: a relative link into a folder of its own.
    const QString target = sandbox.path(QStringLiteral("dotfiles/kolvane.cbor"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    ASSERT_TRUE(UserDefaults(target).setString(QStringLiteral("theme"), QStringLiteral("dark")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file()).path()));
    // A relative link counts from the folder it lies in: from data/app, two steps up reach the
    // sandbox root and then dotfiles. A save that took the link text as relative to the working
    // directory would miss the target.
    ASSERT_EQ(::symlink("../../dotfiles/kolvane.cbor", QFile::encodeName(file()).constData()), 0);

    {
        UserDefaults defaults(file());
        EXPECT_EQ(defaults.stringValue(QStringLiteral("theme")), QStringLiteral("dark"));
        // Three saves in a row, since a save that replaced the link with a regular file would cut
        // off the target from every later one.
        EXPECT_TRUE(defaults.setString(QStringLiteral("theme"), QStringLiteral("light")));
        EXPECT_TRUE(defaults.setInteger(QStringLiteral("pending"), 1));
        EXPECT_TRUE(defaults.remove(QStringLiteral("pending")));
    }
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    // symLinkTarget() returns an absolute path even for a relative link, hence the absolute path
    // on the other side.
    EXPECT_EQ(QFileInfo(file()).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    const UserDefaults reopened(file());
    EXPECT_EQ(reopened.stringValue(QStringLiteral("theme")), QStringLiteral("light"));
    EXPECT_FALSE(reopened.contains(QStringLiteral("pending")));
    EXPECT_EQ(UserDefaults(target).stringValue(QStringLiteral("theme")), QStringLiteral("light"));
    // Each folder holds only what it held: no temporary file is left behind.
    EXPECT_EQ(QDir(QFileInfo(file()).path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("UserDefaults.cbor")});
    EXPECT_EQ(QDir(QFileInfo(target).path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("kolvane.cbor")});
}

TEST_F(UserDefaultsTest, OnlyTheUsersOwnLinkToTheUsersOwnRegularFileIsReadOrWrittenThrough) {
    // Settings another user could choose or have written over: theirs, or
    // the user's own behind a link that another user placed.
    const auto settingsOf = [](const QString& target, uid_t owner) {
        if (!UserDefaults(target).setString(QStringLiteral("theme"), QStringLiteral("theirs")))
            return false;
        // Only a privileged user can hand a file to someone else.
        return owner == ::geteuid() ||
               ::chown(QFile::encodeName(target).constData(), owner, owner) == 0;
    };
    struct Case {
        const char* name;
        std::function<bool(const QString& target)> make; // false: cannot be made here
        // The link belongs to the running user unless a case says otherwise; only the last one
        // does, to have a link by another user that leads to a file of the user's own.
        uid_t linkOwner = ::geteuid();
    };
    const std::vector<Case> cases{
        {"nothing", [](const QString&) { return true; }},
        {"a folder", [](const QString& target) { return QDir().mkpath(target); }},
        {"a FIFO",
         [](const QString& target) {
             return ::mkfifo(QFile::encodeName(target).constData(), 0600) == 0;
         }},
        {"another user's file", [&](const QString& target) { return settingsOf(target, 65534); }},
        {"the user's file, by another user's link",
         [&](const QString& target) { return settingsOf(target, ::geteuid()); }, 65534},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = sandbox.path(QStringLiteral("elsewhere-%1/target").arg(++n));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        const QString linked = sandbox.path(QStringLiteral("links/%1.cbor").arg(n));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(linked).path()));
        // The conditions run in order and stop at the first failure: make the target, link to it,
        // then hand over the link. lchown changes the link itself, where chown would follow it and
        // change the target.
        if (!c.make(target) || !QFile::link(target, linked) ||
            (c.linkOwner != ::geteuid() &&
             ::lchown(QFile::encodeName(linked).constData(), c.linkOwner, c.linkOwner) != 0)) {
            // An ordinary user cannot give files away, so the cases that need it are skipped. Root
            // can make every case, so for root a failure here is a real one.
            ASSERT_NE(::geteuid(), 0u) << "could not make " << c.name;
            continue;
        }
        const QFileInfo before(target);

        LogCapture logs;
        UserDefaults defaults(linked);
        EXPECT_EQ(defaults.keys(), QStringList());
        // A link that is refused for reading is refused for writing too; otherwise the save would
        // overwrite a target whose contents were never loaded.
        EXPECT_FALSE(defaults.setString(QStringLiteral("theme"), QStringLiteral("light")));
        // The value is kept in memory all the same.
        EXPECT_EQ(defaults.stringValue(QStringLiteral("theme")), QStringLiteral("light"));
        EXPECT_TRUE(QFileInfo(linked).isSymLink());
        EXPECT_EQ(QFileInfo(linked).symLinkTarget(), QFileInfo(target).absoluteFilePath());
        const QFileInfo after(target);
        EXPECT_EQ(after.exists(), before.exists());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.size(), before.size());
        if (before.isFile()) {
            // Opened by its own path the same file is read, even if it belongs to another user:
            // the refusal above concerns what is reached through the link.
            EXPECT_EQ(UserDefaults(target).stringValue(QStringLiteral("theme")),
                      QStringLiteral("theirs"));
        }
        // Each target has a numbered folder to itself, so a temporary file left by the refused
        // save would show up as an extra entry.
        EXPECT_EQ(
            QDir(QFileInfo(target).path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .size(),
            before.exists() ? 1 : 0);
        // The lines are joined because their number is left open; it is enough that the refusal is
        // among them.
        EXPECT_TRUE(logs.texts(QStringLiteral("com.kolvane.app.UserDefaults"))
                        .join(u'\n')
                        .contains(QStringLiteral("settings file is not read: the link")));
    }
}
