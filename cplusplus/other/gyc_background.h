#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <utility>

// Work that may keep a thread waiting (a request to the decoder, reading an
// archive's listing from a slow disk) runs here, beside the interface,
// which goes on answering meanwhile.
namespace GYCBackground {

// The threads of that work. The program never waits for them when it
// ends: a read that stalls ends with it.
QThreadPool &pool();

// Runs work() on the pool and hands its result to done() on the thread of
// context, as long as context lives (else the result is dropped).
template <typename Work, typename Done>
void run(QObject *context, Work work, Done done)
{
    using Result = decltype(work());
    auto promise = std::make_shared<QPromise<Result>>();
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() {
        if (watcher->future().resultCount() > 0)
            done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(promise->future());
    promise->start();
    pool().start([promise, work = std::move(work)]() {
        promise->addResult(work());
        promise->finish();
    });
}

} // namespace GYCBackground
