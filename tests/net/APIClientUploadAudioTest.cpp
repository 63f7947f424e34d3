/*
 * Drives api.uploadAudio() against a fake backend and compares what arrives there, and what comes
 * back, with a recording kept both on disk and in memory. The set-up writes the file, a test signs
 * in and registers an answer for the route, and await() or errorOf() then takes the upload to its
 * end. A failed upload has to surface as an APIError of the right kind. After uploads of the
 * existing recording the tests also look at the staging folder, which has to be empty whatever the
 * outcome was.
 */
#include "net/APIClient.h"
#include "net/MultipartBody.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class APIClientUploadAudioTest : public ::testing::Test, public BackendFixture {
protected:
    void SetUp() override {
        recording = sandbox.path(QStringLiteral("take-7.wav"));
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Bytes that a text parser would trip over: NULs, CR LF and a fake boundary.
        audio = QByteArray("RIFF\0\0\0\0WAVE\r\n--boundary--\r\n", 28) + QByteArray(70000, '\x7f');
        // The first 28 bytes need their explicit length, since a C string would end at the NUL
        // after "RIFF"; with the filler the recording has 70028 bytes. The QFile closes when SetUp
        // returns, so the tests find them all on disk.
        file.write(audio);
    }

    QCoro::Task<TranscriptionResponse> upload() {
        return api.uploadAudio(QStringLiteral("/api/voice/transcribe"), QStringLiteral("audio"),
                               QUrl::fromLocalFile(recording));
    }

    // Nothing is left in the staging folder, and the recording is untouched.
    void expectCleanedUp() {
        EXPECT_TRUE(QDir(MultipartBody::stagingDirectory())
                        .entryList(QDir::Files | QDir::NoDotAndDotDot)
                        .isEmpty());
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), audio);
    }

    QString recording;
    QByteArray audio;
};

TEST_F(APIClientUploadAudioTest, SendsTheRecordingAsOneFilePartAndReadsTheTranscript) {
    signIn();
    backend.on("POST", "/api/voice/transcribe",
               FakeBackend::Response::json(
                   200, R"({"text":"log 2 eggs","durationSeconds":1.5,"language":"en","x":1})"));
    const TranscriptionResponse response = await(upload());
    // The unknown key "x" in the answer must not disturb decoding.
    EXPECT_EQ(response,
              (TranscriptionResponse{QStringLiteral("log 2 eggs"), 1.5, QStringLiteral("en")}));

    ASSERT_EQ(backend.requestCount(), 1u);
    const FakeBackend::Request request = backend.requests().front();
    const std::string contentType = request.header("content-type");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(contentType.rfind(prefix, 0), 0u) << contentType;
    // The prefix has 30 characters, so the whole header is 66 long, which leaves no room for
    // anything after a 36-character boundary.
    EXPECT_EQ(contentType.size(), prefix.size() + 36);
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_EQ(request.header("authorization"), "Bearer tok");
    EXPECT_EQ(request.header("origin"), backend.baseUrl().toString().toStdString());
    ASSERT_EQ(request.parts.size(), 1u);
    EXPECT_EQ(request.parts[0].name, "audio");
    // The local file is called take-7.wav; its name is not what goes out.
    EXPECT_EQ(request.parts[0].filename, "recording.wav");
    EXPECT_EQ(request.parts[0].contentType, "audio/wav");
    EXPECT_EQ(QByteArray::fromStdString(request.parts[0].content), audio);
    expectCleanedUp();
}

TEST_F(APIClientUploadAudioTest, MapsEveryFailedAnswerToItsError) {
    signIn();
    struct Case {
        const char* name;
        int status;
        std::string body;
        APIError::Case expected;
        std::optional<qint64> reset;
    };
    const Case cases[] = {
        {"401", 401, "{}", APIError::Case::unauthorized, std::nullopt},
        {"413", 413, "{}", APIError::Case::payloadTooLarge, std::nullopt},
        {"429 with reset", 429, R"({"reset":42})", APIError::Case::rateLimited, 42},
        {"429 not JSON", 429, "slow down", APIError::Case::rateLimited, std::nullopt},
        {"500 empty", 500, "", APIError::Case::server, std::nullopt},
        {"2xx without text", 200, R"({"language":"en"})", APIError::Case::decoding, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        // The same route gets a new answer in each round, so the latest registration has to win
        // over the earlier ones.
        backend.on("POST", "/api/voice/transcribe", FakeBackend::Response::json(c.status, c.body));
        const std::optional<APIError> error = errorOf<APIError>(upload());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.expected);
        if (c.expected == APIError::Case::rateLimited) {
            // A 429 stays rateLimited even if its body is not JSON; only the reset time is then
            // missing.
            EXPECT_EQ(error->resetTimestamp(), c.reset);
        }
        if (c.expected == APIError::Case::server) {
            EXPECT_EQ(error->status(), 500);
            EXPECT_TRUE(
                logs.texts(QStringLiteral("com.kolvane.app.APIClient"))
                    .contains(QStringLiteral("upload server 500: error: none, body: 0 bytes")));
        }
        expectCleanedUp();
    }
}

TEST_F(APIClientUploadAudioTest, ASignedOutUserIsRefusedBeforeAnythingIsSent) {
    const std::optional<APIError> error = errorOf<APIError>(upload());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Case::unauthorized);
    EXPECT_EQ(backend.requestCount(), 0u);
    expectCleanedUp();
}

TEST_F(APIClientUploadAudioTest, AMissingRecordingFailsAsTransport) {
    // Signed in first, because otherwise the upload could end as unauthorized, as in the test
    // above, instead of failing on the missing file.
    signIn();
    const std::optional<APIError> error = errorOf<APIError>(
        api.uploadAudio(QStringLiteral("/api/voice/transcribe"), QStringLiteral("audio"),
                        QUrl::fromLocalFile(sandbox.path(QStringLiteral("gone.wav")))));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Case::transport);
    EXPECT_TRUE(error->underlying().startsWith(QStringLiteral("multipart staging failed: ")));
    EXPECT_EQ(backend.requestCount(), 0u);
}

} // namespace
