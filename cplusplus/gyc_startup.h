#pragma once

#include <QString>

#include <functional>

class QObject;
class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;
class QUrl;

namespace GYCStartup {

// The web engine refuses to start as root with its sandbox, which would
// end the program at the first web page or e-book. Run as root (containers,
// live systems), it is started without the sandbox (the first web view
// says so in a warning); any other user keeps the sandbox.
void allowWebEngineAsRoot();

// Creates the configuration directory (and the cache directory) when
// missing. Returns false, after logging, when the configuration directory
// cannot be created: the program cannot go on without it.
bool prepareFolders();

// Puts the format database in place when the configuration directory lacks
// it: from its former file name, else from the built-in copy. Returns
// false, after logging, when not even the built-in copy can be written.
bool prepareFormatDatabase();

// Whether text is the number --file-num takes: digits, after a sign at
// most, and nothing else. A missing one (nullptr) is none.
bool isFileNumber(const char *text);

// The argument of a start that names a file, as the file system's bytes
// (a file URL decoded), made absolute and cleaned: what the start hands
// over. A name Qt can spell goes the way of every other path of the
// program; any other is made absolute and cleaned byte for byte.
QByteArray startPath(const QByteArray &argument);

// The message of a start that names the file at path (its bytes, see
// startPath), percent-encoded. A page of a document or a member of an
// archive by its number (--file-num, 1 or more: a page's, or a member's
// counted from 0) follows a NUL byte, which no path holds ("%00" once
// encoded). A path that holds ":/#/:" or ":/:/:", with which older starts
// set a number or a name apart, gets the NUL also without a number: it is
// never split. The running instance tells what the number names; the
// start reads nothing of the file.
QByteArray startMessage(const QByteArray &path, int number);

// What the interface gets of a start's message: as startMessage, with the
// path spelled as a QString that Qt opens (GYCFileNames::openable). An
// older start's message, and any other line, stays as it is.
QString interfaceLine(const QByteArray &message);

// What a start's message (decoded) asks for: the file (not cleaned), and a
// page or member by its number (-1 for none) or, from an older start, by
// its name ("" for none). An older start's message names a number after
// its last ":/#/:" (only when digits follow) or a name after ":/:/:".
struct StartRequest
{
    QString path;
    int number = -1;
    QString inside;
};
StartRequest readStartMessage(const QString &message);

// The file a start's message (decoded) names (see readStartMessage).
QString messageFile(const QString &message);

// Removes, beside the caller (on a thread nobody waits for), the decoder
// folders in the cache directory that no live decoder holds: those of
// decoders killed or left behind in a read when an earlier run ended (see
// GYCDecoderProtocol::removeStaleFolders). The window does not wait.
void removeStaleDecoderFolders();

// Starts the decoder process at once, while the caller goes on, when the
// file a start names (its message, see readStartMessage) is one that the
// decoder reads (GYCLoadFile::decoderLoaderFor) and that a viewer decodes
// (not a video or a sound), and has it load that file's libraries: the
// viewer's first request then finds them ready. Does nothing for any
// other file. The decoder is the program's one decoder, which serves
// every later file too.
void startDecoderAhead(const QString &message);

// Starts the decoder ahead for the file named on the command line (see
// startDecoderAhead), then decodes that file on a worker thread, at the
// size the still-image viewer will first ask for, so that the picture is
// ready when the window is (see GYCStartupPicture). Decodes nothing ahead
// without a file, for a page or an archive member, or when the first
// request cannot be known ahead.
void decodeStartupFileAhead();

// What the engine offers the interface besides the module: the format
// database object, the image providers "full", "kept" and "svg", and the
// network access that reads local content only.
void prepareEngine(QQmlApplicationEngine &engine);

// The engine's network access: local files, resources and "data:"
// addresses, nothing from the network; and the reader of the animations it
// reads beside the interface, fitted to their box (GYCFittedFrames).
void restrictToLocalContent(QQmlEngine &engine);

// Loads the main window from url into the engine and hands the engine to
// the configuration helpers; a failure to create it ends the event loop
// with -1 (context owns that connection).
void loadMainWindow(QQmlApplicationEngine &engine, QObject &context, const QUrl &url);

// Once the window has shown no new frame for two seconds (a picture shown,
// a menu closed), the memory that start-up or the last picture left free in
// the heaps goes back to the system. loadMainWindow sets this up for the
// main window.
void trimMemoryWhenStill(QQuickWindow &window);

// A new window is where the window manager puts it only once it is shown
// on the screen; until then its position is a guess. Sets the window's
// property "placed" to true at its first exposure, so that it moves
// itself only from where it really is. loadMainWindow sets this up for the
// main window.
void watchPlacement(QQuickWindow &window);

// SIGTERM and SIGINT end the running instance as a quit request does: the
// handler only notes the signal, and quit is called for it on context's
// thread once its event loop comes to it (the event loop then ends, and
// main's clean-up follows). A signal that this process inherited as
// ignored (a shell's background job ignores SIGINT) stays ignored. Call
// once, with the application object built.
void quitOnSignals(QObject &context, std::function<void()> quit);

// What the running instance leaves in the cache folder goes as it ends,
// whichever way that is (its window closed, a quit request, the tray's or
// a key's quit, SIGTERM or SIGINT): the decoder is ended first, then the
// extracted archive members, motion-photo videos and the links to names
// that are no UTF-8 go (GYCScriptsFilesPaths::removeTemporaryFolders),
// and the decoders' folders of those that are gone
// (GYCDecoderClient::end). Nothing outside the cache folder is touched,
// nothing at all without a usable one. Call once the QML engine is gone.
void removeTemporaryFiles();

// Ends the process with result when threads that nobody waits for still
// run a moment (2 s) after the program's end (see GYCDetachedWork): a read
// that a file system never answers must not hold the program's end, and
// what such a thread uses goes with the static objects that the end would
// destroy under it. Returns when there are none (left).
void endLeavingReadsBehind(int result);

// Loads the main window (as above) and runs the event loop;
// returns the loop's value, -1 when the main window could not be created.
int runMainWindow(QQmlApplicationEngine &engine, QObject &context, const QUrl &url);

} // namespace GYCStartup
