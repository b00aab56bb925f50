#pragma once

#include <QString>

// Local media files are played from "glimmora-file:" addresses, through a
// GStreamer file source of our own. GStreamer's file source reads on the
// player's streaming thread, which holds the stream lock that every state
// change, seek and stop takes: a read that does not return (a network or
// FUSE share that stops answering) then holds whatever thread changes the
// player's state, the interface's among them. Ours reads on a thread of
// its own; the streaming thread only waits for the answer, and a flush, a
// stop or the player's end ends that wait at once. A read that never
// returns holds its own thread only, which ends when the read returns.
namespace GYCMediaSource {

// The address a MediaPlayer plays the local file at path from.
QString urlFor(const QString &path);

// The address's scheme.
inline constexpr const char scheme[] = "glimmora-file";

} // namespace GYCMediaSource
