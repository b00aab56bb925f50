#include "other/gyc_detachedwork.h"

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
