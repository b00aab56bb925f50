#pragma once

#include <QString>

// Brings up the decoder process's image libraries once: ImageMagick (with
// Glimmora's security policy, resource limits and a temporary folder of
// its own), DevIL (under its lock) and libvips. Every path that decodes or
// asks a library about its formats calls this first; only the first call
// does anything. programPath may be null once a first call gave it.
void gycInitImageLibraries(const char *programPath = nullptr);

// The decoder's temporary folder once the libraries are up (ImageMagick's
// and the loaders' temporary files): "decoder-<process id>" in the cache
// directory, mode 0700, removed when the process ends normally (a later
// decoder removes those whose process is gone).
QString gycDecoderTemporaryFolder();

// Shuts libvips down at the end of the process (after the QML engine, and
// with it every image request, is gone).
void gycShutdownImageLibraries();
