#pragma once

// Brings up the image libraries once per process: Exiv2's BMFF support,
// ImageMagick (with Glimmora's security policy), DevIL (under its lock)
// and libvips. Every path that decodes or asks a library about its
// formats calls this first; only the first call does anything.
// programPath may be null once a first call gave it.
void gycInitImageLibraries(const char *programPath = nullptr);

// Shuts libvips down at the end of the process (after the QML engine, and
// with it every image request, is gone).
void gycShutdownImageLibraries();
