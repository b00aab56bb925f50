/*
 * Hands out the one process-wide lock object, built on first call.
 */
#include "files/gyc_loadfiledevilmutex.h"

GYCLoadFileDevilMutex &GYCLoadFileDevilMutex::get()
{
    static GYCLoadFileDevilMutex instance;
    return instance;
}
