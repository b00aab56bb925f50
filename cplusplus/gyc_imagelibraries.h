#pragma once

#include <QString>

// The decoder process's shared ground for its image libraries: Qt's
// allocation limit and a temporary folder of its own. Every library is
// brought up by its own family on its first use (GYCMagick::initialise(),
// GYCLoadFileDevil::initialise(), GYCLoadFileLibVips::initialise()), and
// each of those calls this first; only the first call does anything.
// programPath may be null once a first call gave it.
void gycInitDecoding(const char *programPath = nullptr);

// The program's path as the first call of gycInitDecoding gave it
// ("glimmora" without one), for the libraries that want it at start.
const char *gycProgramPath();

// The decoder's temporary folder once the shared ground is laid
// (ImageMagick's and the loaders' temporary files): "decoder-<process id>"
// in the cache directory, mode 0700, held by the process while it lives
// and removed when it ends normally (a later decoder, and the previewer at
// its start, remove those that nobody holds any more).
QString gycDecoderTemporaryFolder();

// Brings up every image library at once: ImageMagick (with Glimmora's
// security policy, resource limits and the temporary folder), DevIL and
// libvips. For a process that runs the loaders itself rather than through
// the decoder's modules.
void gycInitImageLibraries(const char *programPath = nullptr);
