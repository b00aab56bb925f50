#include "gyc_messagehandler.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Constant-initialised: safe to read on any thread and even while static
// objects are being destroyed at exit.
constinit std::atomic<bool> debugFlag{false};

char severityLetter(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 'D';
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'C';
    case QtFatalMsg:
        return 'F';
    case QtInfoMsg:
        return 'I';
    }
    return 0;
}

} // namespace

bool gycDebugMessages()
{
    return debugFlag.load(std::memory_order_relaxed);
}

void gycSetDebugMessages(bool on)
{
    debugFlag.store(on, std::memory_order_relaxed);
}

void gycMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char letter = severityLetter(type);
    if (letter == 0)
        return;
    if (type == QtDebugMsg && !gycDebugMessages())
        return;

    const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    const QByteArray file = QFileInfo(QString::fromUtf8(context.file ? context.file : "")).fileName().toLatin1();
    const char *function = context.function ? context.function : "";

    // Build the whole line first and hand it over in one write, so lines of
    // different threads never mix.
    QByteArray line;
    line.reserve(stamp.size() + file.size() + message.size() + 64);
    line += stamp;
    line += " [";
    line += letter;
    line += "] ";
    line += file;
    line += "::";
    line += function;
    line += "::";
    line += QByteArray::number(static_cast<unsigned>(context.line));
    line += ": ";
    line += message.toLocal8Bit();
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);

    if (type == QtFatalMsg) {
        std::fflush(stderr);
        // No static destructors: they may log or touch what failed.
        std::_Exit(1);
    }
}
