#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
        std::thread([shared = m_shared, serial, work = std::move(work), answer = std::move(answer)]() {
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
        }).detach();
    }

    // The answers of the work asked for so far do not come.
    void drop() { ++m_shared->serial; }

private:
    struct Shared
    {
        std::mutex mutex;
        QObject *receiver = nullptr;
        quint64 serial = 0;
    };
    std::shared_ptr<Shared> m_shared;
};
