#pragma once

#include <QMutex>

// DevIL keeps global state: every use of it in the process, from any
// thread, holds this one lock.
class GYCLoadFileDevilMutex
{
public:
    static GYCLoadFileDevilMutex &get();

    QMutex mutex;

    GYCLoadFileDevilMutex(const GYCLoadFileDevilMutex &) = delete;
    GYCLoadFileDevilMutex &operator=(const GYCLoadFileDevilMutex &) = delete;

private:
    GYCLoadFileDevilMutex() = default;
};
