/*
 * Runs yt-dlp as a separate process to check an address, fetch its direct stream address or fetch
 * its title, and reports each result through signals. Each request kind has its own process slot,
 * and replace() stops and drops the earlier run of that kind, so only the newest request of a kind
 * can answer. The support check first tries known hosts and answers at once. Otherwise a watched
 * run answers exactly one of: supported after output, unsupported after an error message, process
 * end, failed start or the 30-second limit.
 */
#include "singletons/gyc_scriptsexternaltools.h"

#include "singletons/gyc_programs.h"
#include "singletons/gyc_settingscpp.h"

#include <QTimer>

#include <memory>

namespace {

// A service matched by substring against the prepared address, together with the referer sent to
// yt-dlp for it.
struct VideoHost
{
    QStringList domains;
    QString referer;
};

// Services whose addresses are streams yt-dlp plays without asking it.
const QList<VideoHost> &knownHosts()
{
    // Built once on first use and shared by the support check and by streamUrlArguments.
    static const QList<VideoHost> hosts = {
        {{QStringLiteral("youtube.com"), QStringLiteral("youtu.be")}, QStringLiteral("https://www.youtube.com/")},
        {{QStringLiteral("vimeo.com")}, QStringLiteral("https://www.vimeo.com/")},
        {{QStringLiteral("dailymotion.com"), QStringLiteral("dai.ly")}, QStringLiteral("https://www.dailymotion.com/")},
        {{QStringLiteral("twitch.tv")}, QStringLiteral("https://www.twitch.tv/")},
    };
    return hosts;
}

// How long a support test may take before it counts as "not supported".
constexpr int supportTimeLimitMs = 30000;

// Sent with --user-agent on every stream-address run.
const QString userAgent = QStringLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36");

// Read from the settings on every call, so a changed yt-dlp path applies to the next run.
QString program()
{
    return GYCSettingsCPP::get().executableYtDlp();
}

// One piece of output, as it arrived.
QString piece(QProcess *process, QProcess::ProcessChannel channel)
{
    // Takes everything buffered on the channel so far, so one piece may hold several lines or part
    // of one; surrounding whitespace is trimmed before UTF-8 decoding.
    const QByteArray bytes = channel == QProcess::StandardOutput ? process->readAllStandardOutput()
                                                                 : process->readAllStandardError();
    return QString::fromUtf8(bytes.trimmed());
}

} // namespace

// A function-local static, created on the first call and shared by every caller, including the QML
// wrapper.
GYCScriptsExternalTools &GYCScriptsExternalTools::get()
{
    static GYCScriptsExternalTools instance;
    return instance;
}

// Deletes the runs still held in the slots; runs that were replaced earlier are already queued for
// deleteLater.
GYCScriptsExternalTools::~GYCScriptsExternalTools()
{
    delete m_streamProcess;
    delete m_titleProcess;
    delete m_supportProcess;
}

QString GYCScriptsExternalTools::prepareAddress(const QString &url)
{
    QString prepared = url.section(QStringLiteral("&list="), 0, 0);
    return prepared.section(QStringLiteral("&index="), 0, 0);
}

QStringList GYCScriptsExternalTools::streamUrlArguments(const QString &url)
{
    // -g has yt-dlp print the media address instead of downloading it; the format prefers the best
    // stream served over http(s) and falls back to the best of any kind.
    QStringList args = {QStringLiteral("-g"), QStringLiteral("-f"), QStringLiteral("best[protocol^=http]/best"),
                        QStringLiteral("--user-agent"), userAgent};
    const QString prepared = prepareAddress(url);
    // The first host with a matching domain adds its referer, and the break keeps it to a single
    // --referer.
    for (const VideoHost &host : knownHosts()) {
        const bool match = std::any_of(host.domains.begin(), host.domains.end(),
                                       [&](const QString &domain) { return prepared.contains(domain); });
        if (match) {
            args << QStringLiteral("--referer") << host.referer;
            break;
        }
    }
    // after "--": no address is ever read as an option
    args << QStringLiteral("--") << prepared;
    return args;
}

QProcess *GYCScriptsExternalTools::replace(QProcess *&slot)
{
    if (slot) {
        // No late answer of the old run, and no deletion from inside one
        // of its own handlers.
        slot->disconnect(this);
        slot->kill();
        slot->deleteLater();
    }
    // The new process has no parent: the slot owns it until the next replace() or the destructor.
    slot = new QProcess;
    return slot;
}

void GYCScriptsExternalTools::ytdlpRequestIsSupportedStream(QString url)
{
    qDebug() << "args: url =" << url;

    // Without an installed yt-dlp the check answers false at once and starts no process.
    if (!GYCPrograms::isInstalled(program())) {
        qWarning() << "yt-dlp executable not found. Is it set up correctly?";
        Q_EMIT ytdlpReceivedStreamSupported(false);
        return;
    }

    for (const VideoHost &host : knownHosts()) {
        for (const QString &domain : host.domains) {
            if (url.contains(QStringLiteral("://") + domain) || url.contains(QStringLiteral("://www.") + domain)) {
                Q_EMIT ytdlpReceivedStreamSupported(true);
                return;
            }
        }
    }

    QProcess *process = replace(m_supportProcess);
    // Every run answers: one that ends, fails to start or runs too long
    // without a word is "not supported".
    // The time limit belongs to the process: it goes with it.
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    // Killing the process makes it emit finished, so the "ended" handler answers false unless an
    // answer already came.
    connect(limit, &QTimer::timeout, process, [process]() {
        qWarning() << "yt-dlp took too long to tell whether the address is a stream; ending it";
        process->kill();
    });
    // Shared by the handlers, so once output or an error has answered, the later finished signal
    // emits no second "false".
    auto answered = std::make_shared<bool>(false);
    // Stopping the timer keeps it from killing a run that has already answered.
    const auto answer = [this, answered, limit](bool supported) {
        *answered = true;
        limit->stop();
        Q_EMIT ytdlpReceivedStreamSupported(supported);
    };
    connect(process, &QProcess::readyReadStandardOutput, this, [process, answer]() {
        const QString text = piece(process, QProcess::StandardOutput);
        // Output containing "Downloading" counts as supported, unless it contains "Downloading
        // webpage".
        if (text.contains(QLatin1String("Downloading")) && !text.contains(QLatin1String("Downloading webpage")))
            answer(true);
    });
    connect(process, &QProcess::readyReadStandardError, this, [process, answer]() {
        if (piece(process, QProcess::StandardError).contains(QLatin1String("Unsupported URL")))
            answer(false);
    });
    const auto ended = [answered, answer]() {
        if (!*answered)
            answer(false);
    };
    connect(process, &QProcess::finished, this, ended);
    // A process that fails to start never emits finished, so this is the only path that answers
    // for it; other errors lead to finished.
    connect(process, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended();
    });
    // The timer starts before the process, so a slow start counts against the limit.
    limit->start(supportTimeLimitMs);
    process->start(program(), {QStringLiteral("--simulate"), QStringLiteral("--"), prepareAddress(url)});
}

void GYCScriptsExternalTools::ytdlpRequestStreamURL(QString url)
{
    qDebug() << "args: url =" << url;

    QProcess *process = replace(m_streamProcess);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process]() {
        const QString text = piece(process, QProcess::StandardOutput);
        // An empty output chunk is reported as "no_stream_found"; any other chunk is emitted whole
        // as the stream address.
        if (text.isEmpty())
            Q_EMIT ytdlpReceivedStreamError(QStringLiteral("no_stream_found"));
        else
            Q_EMIT ytdlpReceivedStreamURL(text);
    });
    connect(process, &QProcess::readyReadStandardError, this, [this, process]() {
        const QString text = piece(process, QProcess::StandardError);
        // Known yt-dlp messages become short error keys; other error output is ignored.
        if (text.contains(QStringLiteral("Sign in to confirm you\u2019re not a bot")))
            Q_EMIT ytdlpReceivedStreamError(QStringLiteral("signin_bot"));
        else if (text.contains(QLatin1String("HTTP Error 403: Forbidden")) || text.contains(QLatin1String("Failed to download"))
                 || text.contains(QLatin1String("No video formats found!")))
            Q_EMIT ytdlpReceivedStreamError(QStringLiteral("plugin_error"));
    });
    // Only the stream-address run reports its end.
    connect(process, &QProcess::finished, this, [this]() { Q_EMIT ytdlpFinished(); });
    process->start(program(), streamUrlArguments(url));
}

void GYCScriptsExternalTools::ytdlpRequestStreamTitle(QString url)
{
    qDebug() << "args: url =" << url;

    // The title run emits only ytdlpReceivedStreamTitle: it reports no error and no end.
    QProcess *process = replace(m_titleProcess);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process]() {
        const QString text = piece(process, QProcess::StandardOutput);
        qDebug() << "Received standard output:";
        qDebug() << text;
        Q_EMIT ytdlpReceivedStreamTitle(text);
    });
    process->start(program(), {QStringLiteral("--simulate"), QStringLiteral("--print"), QStringLiteral("%(title)s"),
                               QStringLiteral("--"), prepareAddress(url)});
}
