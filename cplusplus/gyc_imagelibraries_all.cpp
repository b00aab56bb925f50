// Every image library at once, for a process that runs the loaders itself.
// Kept apart from gyc_imagelibraries.cpp: the decoder links only that file,
// and its modules bring their own libraries.

#include "gyc_imagelibraries.h"

#include "files/gyc_magick.h"
#include "files/plugins/gyc_loadfile_devil.h"
#include "files/plugins/gyc_loadfile_libvips.h"

void gycInitImageLibraries(const char *programPath)
{
    gycInitDecoding(programPath);
    GYCMagick::initialise();
    GYCLoadFileDevil::initialise();
    GYCLoadFileLibVips::initialise();
}
