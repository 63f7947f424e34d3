/*
 * Checks the multipart upload body that is staged in a temporary file before sending. The fixture
 * writes a source file into a sandbox, build() frames it with a boundary and part headers, and
 * await() hands back the result or lets the failure through as an exception. The tests then
 * compare the staged bytes, the names and the permissions, and look into the staging folder to see
 * that refused or failed builds left no file.
 */
#include "net/MultipartBody.h"

#include "platform/FileSystemError.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Upper-case hex only, anchored at both ends, so a lower-case id or one with extra characters does
// not match.
const QRegularExpression
    kUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

class MultipartBodyTest : public ::testing::Test {
protected:
    // Each call overwrites the same recording.wav. The QFile closes when the function returns, so
    // the bytes are flushed before build() opens the path.
    QUrl source(const QByteArray& bytes) {
        const QString path = sandbox.path(QStringLiteral("recording.wav"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }
    QStringList staged() const {
        // Hidden files are listed too, so a dot-named leftover would be noticed. A staging folder
        // that was never created gives an empty list, which also counts as nothing left.
        return QDir(MultipartBody::stagingDirectory()).entryList(QDir::Files | QDir::Hidden);
    }

    // The staging folder lies below this sandbox, so it has to outlive every build in the test.
    AppDataSandbox sandbox;
};

} // namespace

TEST_F(MultipartBodyTest, StagesTheVoiceUploadByteForByte) {
    // Content that holds CR LF, NUL and a boundary-like line is copied as is;
    // it is large enough to take several reads.
    QByteArray recording = "RIFF\r\n--00000000-0000-0000-0000-000000000000--\r\n";
    recording.append(QByteArray(1 << 20, '\0'));
    recording.append("\xff\xfe end");

    const MultipartBody::Built built =
        await(MultipartBody::build(source(recording), QStringLiteral("audio"),
                                   QStringLiteral("recording.wav"), QStringLiteral("audio/wav")));

    EXPECT_TRUE(kUuid.match(built.boundary).hasMatch()) << built.boundary.toStdString();
    EXPECT_EQ(built.contentType, QStringLiteral("multipart/form-data; boundary=") + built.boundary);
    const QByteArray b = built.boundary.toLatin1();
    const QByteArray body = contentsOf(built.tempFileURL.toLocalFile());
    // The literal spells out the whole format: opening boundary line, two headers, a blank line,
    // the untouched content, then CR LF and the closing boundary with its trailing dashes.
    EXPECT_EQ(body, "--" + b +
                        "\r\n"
                        "Content-Disposition: form-data; name=\"audio\"; "
                        "filename=\"recording.wav\"\r\n"
                        "Content-Type: audio/wav\r\n"
                        "\r\n" +
                        recording + "\r\n--" + b + "--\r\n");
    // The framing is 139 bytes before the content (40 for the boundary line, 72 and 25 for the
    // headers, 2 for the blank line) and 44 after it.
    EXPECT_EQ(body.size(), recording.size() + 183);

    // Staged in the app's own folder, which only the user can enter.
    const QFileInfo file(built.tempFileURL.toLocalFile());
    EXPECT_EQ(file.absolutePath(), MultipartBody::stagingDirectory());
    EXPECT_TRUE(file.absolutePath().startsWith(sandbox.root()));
    EXPECT_EQ(modeOf(file.absolutePath()), 0700u);
    EXPECT_EQ(modeOf(file.absoluteFilePath()), 0600u);
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("^upload-(.{36})\\.multipart$")).match(file.fileName());
    ASSERT_TRUE(name.hasMatch()) << file.fileName().toStdString();
    EXPECT_TRUE(kUuid.match(name.captured(1)).hasMatch());
    // The file name carries an id of its own, not the boundary.
    EXPECT_NE(name.captured(1), built.boundary);
    // The source is only read.
    EXPECT_EQ(contentsOf(sandbox.path(QStringLiteral("recording.wav"))), recording);
}

TEST_F(MultipartBodyTest, AnEmptySourceGivesTheFramingAlone) {
    const MultipartBody::Built built = await(MultipartBody::build(
        source(QByteArray()), QStringLiteral("f"), QStringLiteral("n"), QStringLiteral("m/t")));
    // 156 is the 183 bytes of framing above less the 27 characters of "audio", "recording.wav" and
    // "audio/wav". The three short names add 1, 1 and 3, giving 161.
    EXPECT_EQ(contentsOf(built.tempFileURL.toLocalFile()).size(), 156 + 1 + 1 + 3);
}

TEST_F(MultipartBodyTest, TwoBuildsShareNothing) {
    const QUrl input = source("abc");
    const MultipartBody::Built first =
        await(MultipartBody::build(input, QStringLiteral("audio"), QStringLiteral("recording.wav"),
                                   QStringLiteral("audio/wav")));
    const MultipartBody::Built second =
        await(MultipartBody::build(input, QStringLiteral("audio"), QStringLiteral("recording.wav"),
                                   QStringLiteral("audio/wav")));
    // Same input both times, so a difference can only come from the ids made for each build.
    EXPECT_NE(first.boundary, second.boundary);
    EXPECT_NE(first.tempFileURL, second.tempFileURL);
    EXPECT_EQ(staged().size(), 2);
}

TEST_F(MultipartBodyTest, AFailedBuildLeavesNothingBehind) {
    // The source does not exist, so the build has to fail and clean up whatever it had begun.
    const QUrl missing = QUrl::fromLocalFile(sandbox.path(QStringLiteral("missing.wav")));
    EXPECT_THROW(
        await(MultipartBody::build(missing, QStringLiteral("audio"),
                                   QStringLiteral("recording.wav"), QStringLiteral("audio/wav"))),
        FileSystemError);
    EXPECT_TRUE(staged().isEmpty());
}

TEST_F(MultipartBodyTest, NamesThatWouldBreakThePartHeaderAreRefused) {
    const QUrl input = source("abc");
    struct Row {
        QString field;
        QString file;
        QString mime;
    };
    // A quote would end the quoted name early, and CR LF would start a header line of its own.
    // Field, file name and MIME type are each tried, as all three go into the part header.
    const Row rows[] = {
        {"audio", "a\".wav", "audio/wav"},
        {"audio", "a\r\nX-Injected: 1", "audio/wav"},
        {"au\"dio", "a.wav", "audio/wav"},
        {"audio", "a.wav", "audio/wav\r\nX-Injected: 1"},
    };
    // The source exists and reads, so only the names can cause the failure.
    for (const Row& row : rows)
        EXPECT_THROW(await(MultipartBody::build(input, row.field, row.file, row.mime)),
                     FileSystemError);
    EXPECT_TRUE(staged().isEmpty());
}
