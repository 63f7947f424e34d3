/*
 * Gives a test its own running backend and turns each HTTP exchange into an Answer. Every helper
 * goes through call(), which opens a client, adds the bearer header and parses the reply; signIn()
 * chains a mailed code and its verification into a token that later calls pass along. The backend
 * keeps accounts and sessions between the calls of one test, so their order matters.
 */
#pragma once

// A test fixture that talks to its own stand-in backend over HTTP: any route
// with or without a token, sign-in by the printed code, and the day state.

#include "RunningBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <httplib.h>
#include <string>

struct Answer {
    // Stays 0 when the request got no HTTP answer at all, so no status check can pass by accident.
    int status = 0;
    QJsonObject json;
    std::string body;
    std::string token; // the "set-auth-token" header
};

class BackendCallsTest : public ::testing::Test {
protected:
    // With both flags left off, a new account starts without demo days and no tool is shown as a
    // card.
    explicit BackendCallsTest(bool seedDemoDays = false, bool toolDisplayCards = false)
        : backend({}, seedDemoDays, toolDisplayCards) {}

    Answer call(const std::string& method, const std::string& path, const QJsonObject& body = {},
                const std::string& token = {}) {
        httplib::Client http("127.0.0.1", backend.port());
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        // An empty object becomes "{}". Only PUT and POST send the payload; a body given with GET
        // or DELETE is dropped.
        const std::string payload =
            QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
        // Any method name other than these three is sent as POST.
        httplib::Result result = method == "GET"      ? http.Get(path, headers)
                                 : method == "DELETE" ? http.Delete(path, headers)
                                 : method == "PUT"
                                     ? http.Put(path, headers, payload, "application/json")
                                     : http.Post(path, headers, payload, "application/json");
        Answer answer;
        if (!result) {
            ADD_FAILURE() << method << " " << path << " got no answer";
            return answer;
        }
        answer.status = result->status;
        answer.body = result->body;
        // A reply that is not a JSON object parses to an empty one, so checks on raw content use
        // body instead.
        answer.json = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
        answer.token = result->get_header_value("set-auth-token");
        return answer;
    }

    Answer sendLink(const QString& email) {
        return call("POST", "/api/auth/native-send-magic-link", {{"email", email}});
    }
    Answer verifyCode(const QString& email, const QString& code) {
        return call("POST", "/api/auth/native-verify-code", {{"email", email}, {"code", code}});
    }
    // A signed-in user's token, by e-mailed code.
    std::string signIn(const QString& email) {
        EXPECT_EQ(sendLink(email).status, 200);
        const Answer answer = verifyCode(email, backend.lastCode(email));
        EXPECT_EQ(answer.status, 200);
        EXPECT_FALSE(answer.token.empty());
        return answer.token;
    }
    QJsonObject day(const std::string& token, const QString& date) {
        const Answer answer =
            call("GET", "/api/chat/day-state?date=" + date.toStdString(), {}, token);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json;
    }
    static QJsonObject error(const QString& code) { return {{"error", code}}; }

    RunningBackend backend;
    // Must stay declared after backend, which it reads while being initialised. It is const, so
    // advancing the backend's clock later leaves it on the starting day.
    const QString today = backend.server().store().todayKey();
};
