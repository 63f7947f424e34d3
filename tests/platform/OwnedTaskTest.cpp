#include "platform/OwnedTask.h"

#include "support/Await.h"
#include "support/LogCapture.h"

#include <QObject>

#include <gtest/gtest.h>

#include <coroutine>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Hands a text to the coroutines waiting on it, at once, when the test says.
class Trigger {
public:
    struct Next {
        Trigger* trigger;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) {
            trigger->m_waiting.push_back(waiting);
        }
        QString await_resume() const { return trigger->m_text; }
    };

    Next next() { return {this}; }
    void fire(const QString& text) {
        m_text = text;
        for (const std::coroutine_handle<> waiting : std::exchange(m_waiting, {}))
            waiting.resume();
    }

private:
    QString m_text;
    std::vector<std::coroutine_handle<>> m_waiting;
};

// The next number the trigger hands over; "fail" fails.
QCoro::Task<int> nextNumber(Trigger* trigger) {
    const QString text = co_await trigger->next();
    if (text == QStringLiteral("fail"))
        throw std::runtime_error("the step failed");
    co_return text.toInt();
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

    OwnedTask addTwo(Trigger* trigger) {
        const Local local{m_trace};
        const int first = co_await nextNumber(trigger);
        m_trace->steps << QStringLiteral("first %1").arg(first);
        const int second = co_await nextNumber(trigger);
        m_total = first + second;
        m_trace->steps << QStringLiteral("total %1").arg(m_total);
    }

    OwnedTask catchFailure(Trigger* trigger) {
        try {
            co_await nextNumber(trigger);
            m_trace->steps << QStringLiteral("no failure");
        } catch (const std::runtime_error& error) {
            m_trace->steps << QString::fromUtf8(error.what());
        }
    }

    OwnedTask failAfterWait(Trigger* trigger) {
        co_await nextNumber(trigger);
        m_trace->steps << QStringLiteral("failing");
        throw std::runtime_error("failed after the wait");
    }

    OwnedTaskOf<int> sumTwo(Trigger* trigger) {
        const Local local{m_trace};
        const int first = co_await nextNumber(trigger);
        const int second = co_await nextNumber(trigger);
        co_return first + second;
    }

    // Awaits another worker's value (or its own) and keeps it.
    OwnedTaskOf<int> doubledSum(Worker* source, Trigger* trigger) {
        const Local local{m_trace};
        const int sum = co_await source->sumTwo(trigger);
        m_trace->steps << QStringLiteral("sum %1").arg(sum);
        co_return 2 * sum;
    }

    OwnedTask recordDoubledSum(Worker* source, Trigger* trigger) {
        m_total = co_await doubledSum(source, trigger);
        m_trace->steps << QStringLiteral("doubled %1").arg(m_total);
    }

    OwnedTask catchValueFailure(Worker* source, Trigger* trigger) {
        try {
            co_await source->sumTwo(trigger);
        } catch (const std::runtime_error& error) {
            m_trace->steps << QString::fromUtf8(error.what());
        }
    }

    int total() const { return m_total; }

private:
    Trace* m_trace;
    int m_total = 0;
};

// Ends what its tasks wait for from its own destructor, as a model does that
// deletes a store whose request then fails at once.
class EndsItsWaitWhenDestroyed : public QObject {
public:
    EndsItsWaitWhenDestroyed(Trace* trace, Trigger* trigger)
        : m_trace(trace)
        , m_trigger(trigger) {}
    ~EndsItsWaitWhenDestroyed() override {
        dropOwnedTasks(this);
        // Started by the destructor itself, after the owner counts as gone.
        m_late.emplace(waitAndRecord(QStringLiteral("late"), m_trigger));
        m_trigger->fire(QStringLiteral("1"));
        m_trace->steps << QStringLiteral("destroyed");
    }

    OwnedTask waitAndRecord(QString name, Trigger* trigger) {
        const Local local{m_trace};
        const int number = co_await nextNumber(trigger);
        m_trace->steps << QStringLiteral("%1 resumed with %2").arg(name).arg(number);
        m_names << name;
    }

private:
    Trace* m_trace;
    Trigger* m_trigger;
    QStringList m_names;
    std::optional<OwnedTask> m_late;
};

constexpr auto kCategory = "com.kolvane.app.OwnedTask";

} // namespace

TEST(OwnedTaskTest, RunsToTheEndWhileItsOwnerLives) {
    Trace trace;
    Worker worker(&trace);
    Trigger trigger;
    QCoro::Task<> waiting = worker.addTwo(&trigger);
    EXPECT_FALSE(waiting.isReady());

    trigger.fire(QStringLiteral("2"));
    EXPECT_EQ(trace.steps, QStringList{QStringLiteral("first 2")});
    EXPECT_FALSE(waiting.isReady());

    trigger.fire(QStringLiteral("3"));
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
        Trigger trigger;
        QCoro::Task<> waiting = worker->addTwo(&trigger);
        for (int i = 0; i < answersBefore; ++i)
            trigger.fire(QString::number(10 + i));
        const QStringList before = trace.steps;

        worker.reset();
        EXPECT_EQ(trace.localsDestroyed, 0) << "the frame waits until the awaited task ends";
        trigger.fire(QStringLiteral("7"));

        // Not resumed (under ASan a resumed frame would touch the freed
        // worker), yet its locals were destroyed and whoever waited goes on.
        EXPECT_EQ(trace.steps, before);
        EXPECT_EQ(trace.localsDestroyed, 1);
        EXPECT_TRUE(waiting.isReady());
        await(std::move(waiting));
        trigger.fire(QStringLiteral("8"));
        EXPECT_EQ(trace.steps, before);
    }
}

TEST(OwnedTaskTest, AnOwnerThatDropsItsTasksIsGoneForThemWhileItsDestructorRuns) {
    Trace trace;
    Trigger trigger;
    auto owner = std::make_unique<EndsItsWaitWhenDestroyed>(&trace, &trigger);
    QCoro::Task<> first = owner->waitAndRecord(QStringLiteral("first"), &trigger);
    OwnedTask second = owner->waitAndRecord(QStringLiteral("second"), &trigger);

    owner.reset();

    // The answer came inside the destructor: no continuation ran into the
    // half-destroyed owner, every frame's locals went, whoever waited goes on.
    EXPECT_EQ(trace.steps, QStringList{QStringLiteral("destroyed")});
    EXPECT_EQ(trace.localsDestroyed, 3);
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(first.isReady());
    await(std::move(first));
}

TEST(OwnedTaskTest, AnObjectBornWhereADroppedOwnerDiedOwnsLiveTasks) {
    // The same storage twice, so the second object has the first's address.
    alignas(EndsItsWaitWhenDestroyed) std::byte storage[sizeof(EndsItsWaitWhenDestroyed)];
    Trace trace;
    Trigger trigger;
    auto* gone = new (storage) EndsItsWaitWhenDestroyed(&trace, &trigger);
    // A frame still waiting keeps the dropped owner's mark past its death.
    Trigger later;
    OwnedTask stillWaiting = gone->waitAndRecord(QStringLiteral("gone"), &later);
    gone->~EndsItsWaitWhenDestroyed();
    ASSERT_FALSE(stillWaiting.isFinished());

    auto* worker = new (storage) Worker(&trace);
    Trigger numbers;
    OwnedTask adding = worker->addTwo(&numbers);
    numbers.fire(QStringLiteral("2"));
    numbers.fire(QStringLiteral("3"));
    EXPECT_EQ(worker->total(), 5);
    EXPECT_TRUE(adding.isFinished());
    worker->~Worker();

    later.fire(QStringLiteral("4"));
    EXPECT_TRUE(stillWaiting.isFinished());
    EXPECT_FALSE(trace.steps.join(u' ').contains(QStringLiteral("gone resumed")));
}

TEST(OwnedTaskTest, ErrorsReachTheCoroutineOrWhoeverAwaitsIt) {
    Trace trace;
    Worker worker(&trace);
    Trigger trigger;
    LogCapture logs;

    // A failed await throws where the coroutine waits.
    OwnedTask caught = worker.catchFailure(&trigger);
    trigger.fire(QStringLiteral("fail"));
    EXPECT_TRUE(caught.isFinished());
    EXPECT_EQ(trace.steps, QStringList{QStringLiteral("the step failed")});

    // An error that escapes reaches the one who awaits the task.
    QCoro::Task<> awaited = worker.failAfterWait(&trigger);
    trigger.fire(QStringLiteral("1"));
    const auto error = errorOf<std::runtime_error>(std::move(awaited));
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "failed after the wait");
    EXPECT_TRUE(logs.lines(QString::fromLatin1(kCategory)).isEmpty());

    // One that nobody awaits is logged, whether the task was dropped before
    // it failed or after.
    worker.failAfterWait(&trigger);
    trigger.fire(QStringLiteral("2"));
    {
        OwnedTask held = worker.failAfterWait(&trigger);
        trigger.fire(QStringLiteral("3"));
    }
    const QStringList logged = logs.texts(QString::fromLatin1(kCategory));
    ASSERT_EQ(logged.size(), 2);
    for (const QString& text : logged)
        EXPECT_TRUE(text.contains(QStringLiteral("failed after the wait"))) << text.toStdString();
}

TEST(OwnedTaskTest, AFailureAfterTheOwnerWentIsLoggedAndDropped) {
    Trace trace;
    auto worker = std::make_unique<Worker>(&trace);
    Trigger trigger;
    LogCapture logs;
    QCoro::Task<> waiting = worker->catchFailure(&trigger);
    worker.reset();
    trigger.fire(QStringLiteral("fail"));

    EXPECT_TRUE(trace.steps.isEmpty());
    await(std::move(waiting));
    const QStringList logged = logs.texts(QString::fromLatin1(kCategory));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("the step failed")));
}

TEST(OwnedTaskTest, AValueReachesWhoeverAwaitsIt) {
    Trace trace;
    Worker worker(&trace);
    Trigger trigger;

    // A plain coroutine.
    QCoro::Task<int> plain = worker.sumTwo(&trigger);
    trigger.fire(QStringLiteral("2"));
    trigger.fire(QStringLiteral("3"));
    EXPECT_EQ(await(std::move(plain)), 5);

    // An owned one of another worker, through an owned value of its own.
    Worker recorder(&trace);
    OwnedTask recording = recorder.recordDoubledSum(&worker, &trigger);
    trigger.fire(QStringLiteral("4"));
    trigger.fire(QStringLiteral("6"));
    EXPECT_TRUE(recording.isFinished());
    EXPECT_EQ(recorder.total(), 20);
    EXPECT_EQ(trace.steps, (QStringList{QStringLiteral("sum 10"), QStringLiteral("doubled 20")}));
    EXPECT_EQ(trace.localsDestroyed, 3);
}

TEST(OwnedTaskTest, AValueWhoseOwnerWentDropsOwnedAwaitersAndFailsPlainOnes) {
    // The worker that computes the value goes before it has one.
    {
        Trace trace;
        auto source = std::make_unique<Worker>(&trace);
        Worker recorder(&trace);
        Trigger trigger;
        QCoro::Task<int> plain = source->sumTwo(&trigger);
        // recorder -> its own doubledSum -> source's sumTwo
        QCoro::Task<> recording = recorder.recordDoubledSum(source.get(), &trigger);
        trigger.fire(QStringLiteral("1"));

        source.reset();
        trigger.fire(QStringLiteral("2"));

        // Every owned frame on the way was destroyed, none resumed; the owned
        // task without a value simply ended.
        EXPECT_TRUE(trace.steps.isEmpty());
        EXPECT_EQ(recorder.total(), 0);
        EXPECT_EQ(trace.localsDestroyed, 3);
        EXPECT_TRUE(recording.isReady());
        await(std::move(recording));
        EXPECT_TRUE(errorOf<OwnedTaskDropped>(std::move(plain)));
    }
    // The one who awaits the value goes; the value is still made.
    {
        Trace trace;
        Worker source(&trace);
        auto recorder = std::make_unique<Worker>(&trace);
        Trigger trigger;
        QCoro::Task<int> plain = source.sumTwo(&trigger);
        QCoro::Task<int> doubled = recorder->doubledSum(&source, &trigger);
        recorder.reset();
        trigger.fire(QStringLiteral("1"));
        trigger.fire(QStringLiteral("2"));

        EXPECT_EQ(await(std::move(plain)), 3);
        EXPECT_TRUE(trace.steps.isEmpty());
        EXPECT_TRUE(errorOf<OwnedTaskDropped>(std::move(doubled)));
    }
}

TEST(OwnedTaskTest, AFailedValueTaskThrowsWhereItIsAwaited) {
    Trace trace;
    Worker worker(&trace);
    Worker catcher(&trace);
    Trigger trigger;
    LogCapture logs;

    QCoro::Task<int> plain = worker.sumTwo(&trigger);
    OwnedTask caught = catcher.catchValueFailure(&worker, &trigger);
    trigger.fire(QStringLiteral("fail"));

    const auto error = errorOf<std::runtime_error>(std::move(plain));
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "the step failed");
    EXPECT_TRUE(caught.isFinished());
    EXPECT_EQ(trace.steps, QStringList{QStringLiteral("the step failed")});
    EXPECT_TRUE(logs.lines(QString::fromLatin1(kCategory)).isEmpty());
}
