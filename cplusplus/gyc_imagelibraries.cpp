// libvips pulls in GLib, whose headers use the name "signals": include it
// before anything of Qt.
#include <vips/vips.h>

#include "gyc_imagelibraries.h"

#include "files/gyc_exiv2.h"
#include "files/gyc_loadfiledevilmutex.h"
#include "files/gyc_loadhelpers.h"
#include "files/gyc_magick.h"

#include <IL/il.h>
#include <Magick++.h>
#include <exiv2/exiv2.hpp>

#include <QMutexLocker>

#include <mutex>

namespace {
std::once_flag initOnce;
bool initialised = false;
}

void gycInitImageLibraries(const char *programPath)
{
    std::call_once(initOnce, [programPath]() {
        const char *path = programPath ? programPath : "glimmora";

        Exiv2::enableBMFF(true);
        GYCExiv2::routeLogMessages();

        // Qt reads what the other libraries decoded: its limit follows the
        // budget from the start, not only once its own loader ran.
        GYCLoadHelpers::raiseAllocationLimit();

        Magick::InitializeMagick(path);
        GYCMagick::applySecurityPolicy();

        {
            QMutexLocker lock(&GYCLoadFileDevilMutex::get().mutex);
            ilInit();
        }

        // Checks the library's ABI version; a mismatch only logs.
        VIPS_INIT(path);

        initialised = true;
    });
}

void gycShutdownImageLibraries()
{
    if (initialised)
        vips_shutdown();
}
