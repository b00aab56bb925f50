#include "other/gyc_background.h"

QThreadPool &GYCBackground::pool()
{
    // never destroyed: its destructor would wait for every thread
    static QThreadPool *threads = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(8);
        return pool;
    }();
    return *threads;
}
