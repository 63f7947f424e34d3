/*
 * Loads the settings from a JSON file in the data folder, and writes that file when it is absent
 * or incomplete. The folder is prepared first, then stored values are laid over the struct's
 * defaults, then a password is made up if none was found. The file is written last, so that it
 * also holds a password made in the same call. Failures to create the folder or to open or write
 * the file surface as std::runtime_error.
 */
#include "BackendSettings.h"

#include "Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>
#include <unistd.h>

namespace localbackend {

namespace {

constexpr auto kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr auto kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

// QSaveFile collects the text in a temporary file and commit() renames it over `path`, so a
// failure on the way leaves the previous settings whole.
void write(const QString& path, const BackendSettings& settings) {
    const QJsonObject json{
        {QStringLiteral("reviewEmail"), settings.reviewEmail},
        {QStringLiteral("reviewPassword"), settings.reviewPassword},
        {QStringLiteral("guestSessionMinutes"), settings.guestSessionMinutes},
        {QStringLiteral("guestSessionRateLimited"), settings.guestSessionRateLimited},
        {QStringLiteral("userSessionDays"), settings.userSessionDays},
        {QStringLiteral("codeMinutes"), settings.codeMinutes},
        {QStringLiteral("streamPauseMs"), settings.streamPauseMs},
        {QStringLiteral("seedDemoDays"), settings.seedDemoDays},
        {QStringLiteral("toolDisplayCards"), settings.toolDisplayCards},
        {QStringLiteral("checkupSheetFields"), settings.checkupSheetFields},
        {QStringLiteral("scaleCreateFails"), settings.scaleCreateFails},
        {QStringLiteral("logWeightRefuses"), settings.logWeightRefuses},
        {QStringLiteral("dictationPhrase"), settings.dictationPhrase},
        {QStringLiteral("realtimeFails"), settings.realtimeFails},
    };
    QSaveFile file(path);
    // The permissions are narrowed before any content goes in, because the JSON carries the
    // password in plain text.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnlyFile))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(QJsonDocument(json).toJson());
    // commit() also fails when an earlier write() did, which is why the result of write() is not
    // looked at.
    if (!file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

void BackendSettings::preparePrivateFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        // Only the last folder is made owner-only. For "/a/b/c", mkpath creates "/a/b" with the
        // usual permissions and mkdir adds "c" with 0700.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !QDir().mkdir(path, kOwnerOnlyFolder))
            throw std::runtime_error("cannot create " + path.toStdString());
    } else if (!info.isDir()) {
        throw std::runtime_error(path.toStdString() + " is not a folder");
    } else if (info.ownerId() == ::getuid()) {
        QFile::setPermissions(path, kOwnerOnlyFolder);
    }
}

BackendSettings BackendSettings::loadOrCreate(const QString& dataDir, bool* created) {
    preparePrivateFolder(dataDir);
    const QString path = QDir(dataDir).filePath(QStringLiteral("settings.json"));
    BackendSettings settings;
    bool changed = false;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString());
        // Text that is not a JSON object gives an empty object here, so every setting keeps its
        // default and the file is then written anew.
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        // Each read passes the current value as the fallback, which holds when the key is missing
        // or its value has another type.
        settings.reviewEmail =
            json.value(QStringLiteral("reviewEmail")).toString(settings.reviewEmail);
        // Read without a fallback: a missing password stays empty, which the check further down
        // takes as the sign to make one.
        settings.reviewPassword = json.value(QStringLiteral("reviewPassword")).toString();
        settings.guestSessionMinutes =
            json.value(QStringLiteral("guestSessionMinutes")).toInt(settings.guestSessionMinutes);
        settings.guestSessionRateLimited = json.value(QStringLiteral("guestSessionRateLimited"))
                                               .toBool(settings.guestSessionRateLimited);
        settings.userSessionDays =
            json.value(QStringLiteral("userSessionDays")).toInt(settings.userSessionDays);
        settings.codeMinutes =
            json.value(QStringLiteral("codeMinutes")).toInt(settings.codeMinutes);
        settings.streamPauseMs =
            json.value(QStringLiteral("streamPauseMs")).toInt(settings.streamPauseMs);
        settings.seedDemoDays =
            json.value(QStringLiteral("seedDemoDays")).toBool(settings.seedDemoDays);
        settings.toolDisplayCards =
            json.value(QStringLiteral("toolDisplayCards")).toBool(settings.toolDisplayCards);
        settings.checkupSheetFields =
            json.value(QStringLiteral("checkupSheetFields")).toBool(settings.checkupSheetFields);
        settings.scaleCreateFails =
            json.value(QStringLiteral("scaleCreateFails")).toBool(settings.scaleCreateFails);
        settings.logWeightRefuses =
            json.value(QStringLiteral("logWeightRefuses")).toBool(settings.logWeightRefuses);
        settings.dictationPhrase =
            json.value(QStringLiteral("dictationPhrase")).toString(settings.dictationPhrase);
        settings.realtimeFails =
            json.value(QStringLiteral("realtimeFails")).toBool(settings.realtimeFails);
        // 14 is the number of keys write() puts out. A file with 13 keys is written again with the
        // missing one filled in. A new setting needs its key in write(), its read above and this
        // number raised together.
        changed = json.size() != 14;
    } else {
        changed = true;
    }
    // An empty password counts as none, so blanking it in the file yields a new one at the next
    // start, and `created` is then true although the file existed.
    if (settings.reviewPassword.isEmpty()) {
        settings.reviewPassword = Secrets::randomToken(12);
        changed = true;
        if (created)
            *created = true;
    } else if (created) {
        *created = false;
    }
    if (changed)
        write(path, settings);
    return settings;
}

} // namespace localbackend
