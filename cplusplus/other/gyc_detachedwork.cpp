#include "other/gyc_detachedwork.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> running{0};

} // namespace

GYCDetachedWork::GYCDetachedWork(QObject *receiver)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = receiver;
}

GYCDetachedWork::~GYCDetachedWork()
{
    // Answers posted already are dropped with the receiver's other events
    // when it goes, which is right after this (the receiver holds this).
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
}

void GYCDetachedWork::start(std::function<void()> work)
{
    ++running;
    std::thread([work = std::move(work)]() {
        work();
        --running;
    }).detach();
}

void GYCDetachedWork::startQtThread(std::function<void()> work)
{
    ++running;
    QThread *thread = QThread::create([work = std::move(work)]() {
        work();
        --running;
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

int GYCDetachedWork::stillRunning()
{
    return running.load();
}
