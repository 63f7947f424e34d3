/*
 * Turns a local file into a multipart body on disk. build checks the names before it touches the
 * disk, gets the staging folder, and hands the copying to stage on a pool thread. stage writes the
 * header, the file's bytes and the closing delimiter in that order and returns an Outcome, which
 * build turns into a result or a throw. The delimiters and the content type must carry the same
 * boundary, so all are made from one string.
 */
#include "net/MultipartBody.h"

#include "platform/FileSystemError.h"
#include "platform/PrivateFolder.h"

#include <QFile>
#include <QStandardPaths>
#include <QUuid>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

#include <optional>

namespace {

// Bounds how much of the file is in memory at once: 262,144 bytes. A file of 1,048,576 bytes takes
// four full reads, then an empty one that ends the loop.
constexpr qint64 kChunkSize = 256 * 1024;

// Carries the result back from the worker thread; stage sets exactly one of the two.
struct Outcome {
    std::optional<MultipartBody::Built> built;
    std::optional<FileSystemError> error;
};

QString uppercaseUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A quote matters only inside a quoted value. The MIME type stands unquoted in the header, so one
// with a quoted parameter passes, but a line break is refused in either case.
bool breaksHeader(const QString& text, bool quoted) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           (quoted && text.contains(QLatin1Char('"')));
}

Outcome stage(QString source, QString folder, QString fieldName, QString fileName,
              QString mimeType) {
    // The file is not searched for the boundary; a fresh random UUID makes a clash with its
    // content very improbable.
    const QString boundary = uppercaseUuid();
    const QString path =
        folder + QStringLiteral("/upload-") + uppercaseUuid() + QStringLiteral(".multipart");

    // NewOnly makes open fail if the path exists, so no other body is overwritten. That failure
    // returns directly, not through fail, which would delete a file this call did not create.
    // Unbuffered writes report a full disk at the write itself rather than at a later flush.
    QFile staged(path);
    // Owner-only from the start: the body holds the user's recording.
    if (!staged.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return {std::nullopt,
                FileSystemError(QStringLiteral("create"), path, staged.errorString())};

    // A failed build removes what it staged.
    const auto fail = [&](const QString& operation, const QString& file, const QString& reason) {
        // Callers fetch the error text before this close, which clears it. Closing comes before
        // removal because Windows does not delete a file that is still open.
        staged.close();
        QFile::remove(path);
        return Outcome{std::nullopt, FileSystemError(operation, file, reason)};
    };

    const QByteArray header =
        (QStringLiteral("--") + boundary + QStringLiteral("\r\n") +
         QStringLiteral("Content-Disposition: form-data; name=\"") + fieldName +
         QStringLiteral("\"; filename=\"") + fileName + QStringLiteral("\"\r\n") +
         QStringLiteral("Content-Type: ") + mimeType + QStringLiteral("\r\n\r\n"))
            .toUtf8();
    // A short write counts as a failure just like -1, since a body with bytes missing would be
    // malformed.
    if (staged.write(header) != header.size())
        return fail(QStringLiteral("write"), path, staged.errorString());

    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("open"), source, input.errorString());
    for (;;) {
        const QByteArray chunk = input.read(kChunkSize);
        if (chunk.isEmpty()) {
            // A read error must not pass for the end of the file.
            if (input.error() != QFileDevice::NoError)
                return fail(QStringLiteral("read"), source, input.errorString());
            break;
        }
        if (staged.write(chunk) != chunk.size())
            return fail(QStringLiteral("write"), path, staged.errorString());
    }
    input.close();

    // The leading line break belongs to the delimiter, not to the file, so the receiver gets the
    // file's bytes unchanged.
    const QByteArray closing =
        (QStringLiteral("\r\n--") + boundary + QStringLiteral("--\r\n")).toUtf8();
    if (staged.write(closing) != closing.size())
        return fail(QStringLiteral("write"), path, staged.errorString());
    staged.close();

    return {MultipartBody::Built{QUrl::fromLocalFile(path), boundary,
                                 QStringLiteral("multipart/form-data; boundary=") + boundary},
            std::nullopt};
}

} // namespace

QString MultipartBody::stagingDirectory() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        throw FileSystemError(QStringLiteral("locate"), QStringLiteral("staging folder"),
                              QStringLiteral("no writable cache folder"));
    // Never the shared temporary folder: the app's own cache, owner-only.
    const QString app = cache + QStringLiteral("/com.kolvane.app");
    makePrivateFolder(app);
    const QString folder = app + QStringLiteral("/uploads");
    makePrivateFolder(folder);
    return folder;
}

// Parameters are taken by value so that the coroutine owns them across the co_await, when the
// caller's own strings may be gone.
QCoro::Task<MultipartBody::Built> MultipartBody::build(QUrl fileURL, QString fieldName,
                                                       QString fileName, QString mimeType) {
    // The names go into the part's header: a line break would end it early, and
    // a quote would end the quoted name.
    if (breaksHeader(fieldName, true) || breaksHeader(fileName, true) ||
        breaksHeader(mimeType, false))
        throw FileSystemError(QStringLiteral("stage"), fileName,
                              QStringLiteral("a name holds a quote or a line break"));
    const QString folder = stagingDirectory();
    const QString source = fileURL.toLocalFile();

    // Named, not a temporary of the co_await expression: GCC 12 destroys such
    // temporaries (a capturing lambda here) twice.
    QFuture<Outcome> copy = QtConcurrent::run(stage, source, folder, fieldName, fileName, mimeType);
    Outcome outcome = co_await copy;
    // The error is checked first, because built is empty whenever it is set.
    if (outcome.error)
        throw *outcome.error;
    co_return *outcome.built;
}
