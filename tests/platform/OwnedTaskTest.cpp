#include "platform/OwnedTask.h"

#include "support/Await.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QObject>
#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <tuple>

namespace {

// The next number written into the trigger's object name; "fail" fails.
QCoro::Task<int> nextNumber(QObject* trigger) {
    const auto changed = co_await qCoro(trigger, &QObject::objectNameChanged);
    const QString text = std::get<0>(changed);
    if (text == QStringLiteral("fail"))
        throw std::runtime_error("the step failed");
    co_return text.toInt();
}

// Writes `text` into the trigger and lets the waiting coroutines take it.
void fire(QObject& trigger, const QString& text) {
    trigger.setObjectName(text);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// What a worker's coroutines did; outlives the worker.
struct Trace {
    QStringList steps;
    int localsDestroyed = 0;
};

struct Local {
    Trace* trace;
    ~Local() { ++trace->localsDestroyed; }
};

class Worker : public QObject {
public:
    explicit Worker(Trace* trace)
        : m_trace(trace) {}

    OwnedTask addTwo(QObject* trigger) {
        const Local local{m_trace};
        const int first = co_await nextNumber(trigger);
        m_trace->steps << QStringLiteral("first %1").arg(first);
        const int second = co_await nextNumber(trigger);
        m_total = first + second;
        m_trace->steps << QStringLiteral("total %1").arg(m_total);
    }

    OwnedTask catchFailure(QObject* trigger) {
        try {
            co_await nextNumber(trigger);
            m_trace->steps << QStringLiteral("no failure");
        } catch (const std::runtime_error& error) {
            m_trace->steps << QString::fromUtf8(error.what());
        }
    }

    OwnedTask failAfterWait(QObject* trigger) {
        co_await nextNumber(trigger);
        m_trace->steps << QStringLiteral("failing");
        throw std::runtime_error("failed after the wait");
    }

    int total() const { return m_total; }

private:
    Trace* m_trace;
    int m_total = 0;
};

constexpr auto kCategory = "com.kolvane.app.OwnedTask";

} // namespace

TEST(OwnedTaskTest, RunsToTheEndWhileItsOwnerLives) {
    Trace trace;
    Worker worker(&trace);
    QObject trigger;
    QCoro::Task<> waiting = worker.addTwo(&trigger);
    EXPECT_FALSE(waiting.isReady());

    fire(trigger, QStringLiteral("2"));
    EXPECT_EQ(trace.steps, QStringList{QStringLiteral("first 2")});
    EXPECT_FALSE(waiting.isReady());

    fire(trigger, QStringLiteral("3"));
    EXPECT_EQ(worker.total(), 5);
    EXPECT_EQ(trace.steps.last(), QStringLiteral("total 5"));
    EXPECT_EQ(trace.localsDestroyed, 1);
    EXPECT_TRUE(waiting.isReady());
    await(std::move(waiting));
}

TEST(OwnedTaskTest, DropsTheRestWhenItsOwnerGoesMidAwait) {
    // Destroyed before the first answer, and between the two.
    for (const int answersBefore : {0, 1}) {
        SCOPED_TRACE(answersBefore);
        Trace trace;
        auto worker = std::make_unique<Worker>(&trace);
        QObject trigger;
        QCoro::Task<> waiting = worker->addTwo(&trigger);
        for (int i = 0; i < answersBefore; ++i)
            fire(trigger, QString::number(10 + i));
        const QStringList before = trace.steps;

        worker.reset();
        EXPECT_EQ(trace.localsDestroyed, 0) << "the frame waits until the awaited task ends";
        fire(trigger, QStringLiteral("7"));

        // Not resumed (under ASan a resumed frame would touch the freed
        // worker), yet its locals were destroyed and whoever waited goes on.
        EXPECT_EQ(trace.steps, before);
        EXPECT_EQ(trace.localsDestroyed, 1);
        EXPECT_TRUE(waiting.isReady());
        await(std::move(waiting));
        fire(trigger, QStringLiteral("8"));
        EXPECT_EQ(trace.steps, before);
    }
}

TEST(OwnedTaskTest, ErrorsReachTheCoroutineOrWhoeverAwaitsIt) {
    Trace trace;
    Worker worker(&trace);
    QObject trigger;
    LogCapture logs;

    // A failed await throws where the coroutine waits.
    OwnedTask caught = worker.catchFailure(&trigger);
    fire(trigger, QStringLiteral("fail"));
    EXPECT_TRUE(caught.isFinished());
    EXPECT_EQ(trace.steps, QStringList{QStringLiteral("the step failed")});

    // An error that escapes reaches the one who awaits the task.
    QCoro::Task<> awaited = worker.failAfterWait(&trigger);
    fire(trigger, QStringLiteral("1"));
    const auto error = errorOf<std::runtime_error>(std::move(awaited));
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "failed after the wait");
    EXPECT_TRUE(logs.lines(QString::fromLatin1(kCategory)).isEmpty());

    // One that nobody awaits is logged, whether the task was dropped before
    // it failed or after.
    worker.failAfterWait(&trigger);
    fire(trigger, QStringLiteral("2"));
    {
        OwnedTask held = worker.failAfterWait(&trigger);
        fire(trigger, QStringLiteral("3"));
    }
    const QStringList logged = logs.texts(QString::fromLatin1(kCategory));
    ASSERT_EQ(logged.size(), 2);
    for (const QString& text : logged)
        EXPECT_TRUE(text.contains(QStringLiteral("failed after the wait"))) << text.toStdString();
}

TEST(OwnedTaskTest, AFailureAfterTheOwnerWentIsLoggedAndDropped) {
    Trace trace;
    auto worker = std::make_unique<Worker>(&trace);
    QObject trigger;
    LogCapture logs;
    QCoro::Task<> waiting = worker->catchFailure(&trigger);
    worker.reset();
    fire(trigger, QStringLiteral("fail"));

    EXPECT_TRUE(trace.steps.isEmpty());
    await(std::move(waiting));
    const QStringList logged = logs.texts(QString::fromLatin1(kCategory));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("the step failed")));
}
