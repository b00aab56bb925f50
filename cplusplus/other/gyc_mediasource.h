#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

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

// A player's pipeline, referenced while this is kept (what it is stays
// inside the media source).
using Pipeline = std::shared_ptr<void>;

// The pipelines that play address (as the player gave it on) through this
// source now, found by their source: a source that has started knows its
// pipeline until it stops.
std::vector<Pipeline> pipelinesPlaying(const QByteArray &address);

// Takes pipeline down to its null state: its sinks let their devices go
// and its streaming threads end. What it tells on the way is dropped. That
// may take long (a sound server that answers late, a decoder whose threads
// end late), so it is never done on the interface's thread.
void stop(const Pipeline &pipeline);

// Whether pipeline is in its null state with no change under way; does not
// wait.
bool isStopped(const Pipeline &pipeline);

} // namespace GYCMediaSource
