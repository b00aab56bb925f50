#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

// Work done beside the interface, on a thread of its own that nobody waits
// for: a read that does not return (a network or FUSE file system that
// stops answering) holds only that thread, and neither the window, nor a
// new file, nor the program's end waits for it. The answer comes on the
// thread of the object it is for, only while that object lives, and only
// for the last work asked for: a newer run() or a drop() puts the answers
// still to come aside.
class GYCDetachedWork
{
public:
    explicit GYCDetachedWork(QObject *receiver);
    // No answer comes from now on.
    ~GYCDetachedWork();
    GYCDetachedWork(const GYCDetachedWork &) = delete;
    GYCDetachedWork &operator=(const GYCDetachedWork &) = delete;

    // Runs work() on a new thread, then answer(its result) on the
    // receiver's thread. Called on the receiver's thread.
    template<typename Result>
    void run(std::function<Result()> work, std::function<void(const Result &)> answer)
    {
        const quint64 serial = ++m_shared->serial;
        start([shared = m_shared, serial, work = std::move(work), answer = std::move(answer)]() {
            const Result result = work();
            // the receiver cannot go while its answer is posted
            std::lock_guard lock(shared->mutex);
            if (shared->receiver == nullptr)
                return;
            QMetaObject::invokeMethod(
                shared->receiver,
                [shared, serial, answer, result]() {
                    // (the serial changes on the receiver's thread only)
                    if (serial == shared->serial)
                        answer(result);
                },
                Qt::QueuedConnection);
        });
    }

    // As run(), within limitMs: when no answer has come by then, the work
    // is left behind (its answer will not come) and late() runs on the
    // receiver's thread in its place.
    template<typename Result>
    void runWithin(std::function<Result()> work, std::function<void(const Result &)> answer, int limitMs,
                   std::function<void()> late)
    {
        auto answered = std::make_shared<bool>(false);
        run<Result>(std::move(work), [answered, answer = std::move(answer)](const Result &result) {
            *answered = true;
            answer(result);
        });
        QTimer::singleShot(limitMs, m_shared->receiver,
                           [shared = m_shared, serial = m_shared->serial, answered, late = std::move(late)]() {
                               // (answered, or asked anew or dropped meanwhile)
                               if (*answered || serial != shared->serial)
                                   return;
                               ++shared->serial;
                               late();
                           });
    }

    // The answers of the work asked for so far do not come.
    void drop() { ++m_shared->serial; }

    // Runs work on a new thread that nobody joins.
    static void start(std::function<void()> work);
    // The same on a thread of Qt's, for work whose objects start timers
    // (which Qt allows only there: its text layout, for one). Called on the
    // interface's thread.
    static void startQtThread(std::function<void()> work);
    // The threads of start() and startQtThread() that have not ended yet:
    // reads left behind among them, which the program's end does not wait
    // for.
    static int stillRunning();

    // Runs work() on a thread of its own and waits for its result while
    // stillWanted() holds (asked every 50 ms, when given) and for at most
    // limit. Nothing when the wait ends first: the thread is left to end by
    // itself, and its result is dropped. For a thread that may wait (never
    // the interface's) but must not be held by a read that never returns.
    template<typename Result>
    static std::optional<Result> await(std::function<Result()> work, const std::function<bool()> &stillWanted,
                                       std::chrono::milliseconds limit)
    {
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> result = promise->get_future();
        start([promise, work = std::move(work)]() { promise->set_value(work()); });
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                break;
            const auto step = std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50));
            if (result.wait_for(step) == std::future_status::ready)
                return result.get();
            if (stillWanted && !stillWanted())
                return std::nullopt;
        }
        if (result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return result.get();
        return std::nullopt;
    }

private:
    struct Shared
    {
        std::mutex mutex;
        QObject *receiver = nullptr;
        quint64 serial = 0;
    };
    std::shared_ptr<Shared> m_shared;
};
