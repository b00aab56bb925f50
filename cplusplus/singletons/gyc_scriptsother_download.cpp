#include "singletons/gyc_scriptsother.h"

#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_settingscpp.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
const QByteArray userAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";

const QString fallbackName = QStringLiteral("video.mp4");
// The longest file name Linux file systems take, in bytes.
constexpr qsizetype maxNameBytes = 255;

// text as one name inside a folder: no "/", no control characters (NUL
// among them), no leading dots that would hide it or name a folder, no
// surrounding blanks.
QString plainName(const QString &text)
{
    QString name = text;
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    name = name.trimmed();
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    return name.mid(dots).trimmed();
}

// The longest start of text that takes at most maxBytes in UTF-8, never
// cutting a character (a surrogate pair counts as one).
QString leftBytes(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        qsizetype units = 1;
        qsizetype need = 3;
        if (c < 0x80)
            need = 1;
        else if (c < 0x800)
            need = 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            need = 4;
            units = 2;
        }
        if (bytes + need > maxBytes)
            break;
        bytes += need;
        i += units;
    }
    return text.left(i);
}

// name shortened to the byte limit, keeping a short ending such as ".mp4".
QString cappedName(const QString &name)
{
    if (name.toUtf8().size() <= maxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ending = (dot > 0 && name.size() - dot <= 16) ? name.mid(dot) : QString();
    return leftBytes(name.left(name.size() - ending.size()), maxNameBytes - ending.toUtf8().size()).trimmed() + ending;
}

// Asks where the download goes, starting at proposed; empty when the user
// cancels.
QString chooseSaveFile(const QString &proposed)
{
    QFileDialog dialog(nullptr, QStringLiteral("Save file as"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(QFileInfo(proposed).fileName());
    GYCScriptsFilesPaths::fitFileDialog(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().constFirst();
    return {};
}

} // namespace

QString GYCScriptsOther::getDownloadFileName(const QString &title) const
{
    const QString base = plainName(title);
    if (base.isEmpty())
        return fallbackName;
    return cappedName(base + QStringLiteral(".mp4"));
}

void GYCScriptsOther::startDownloadOfFile(QString url, QString filename)
{
    qDebug() << "args: url =" << url;

    const QUrl address(url, QUrl::TolerantMode);
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")) {
        qWarning() << "Only http and https addresses can be downloaded:" << url;
        return;
    }

    // whatever the caller passed, the proposal stays inside the folder
    QString name = cappedName(plainName(filename));
    if (name.isEmpty())
        name = fallbackName;
    const QString proposed = GYCSettingsCPP::get().lastDownloadFolder() + QLatin1Char('/') + name;
    const QString target = m_saveFileChooser ? m_saveFileChooser(proposed) : chooseSaveFile(proposed);
    if (target.isEmpty()) {
        qDebug() << "No file selected, not downloading file.";
        return;
    }

    GYCSettingsCPP::get().setLastDownloadFolder(QFileInfo(target).absolutePath());

    // A download still running must not write into, close or report on
    // this one.
    if (m_downloadReply) {
        m_downloadReply->disconnect(this);
        m_downloadReply->abort();
        m_downloadReply->deleteLater();
        m_downloadReply = nullptr;
    }
    m_downloadFile = std::make_unique<QSaveFile>(target);
    if (!m_downloadFile->open(QIODevice::WriteOnly)) {
        qWarning() << "Unable to open file for writing. Not downloading video.";
        return;
    }

    if (!m_networkManager)
        m_networkManager = new QNetworkAccessManager(QCoreApplication::instance());

    QNetworkRequest request(address);
    request.setRawHeader("User-Agent", userAgent);
    request.setRawHeader("Referer", getDomainOfUrl(url).toUtf8());
    QNetworkReply *reply = m_networkManager->get(request);
    m_downloadReply = reply;
    m_downloadCancelledByUser = false;

    // Everything is connected before the start is announced: a listener may
    // cancel right away.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply]() {
        const QByteArray data = reply->read(reply->bytesAvailable());
        if (m_downloadFile->write(data) != data.size()) {
            qWarning() << "Unable to write the download to" << m_downloadFile->fileName();
            endDownload(true);
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, &GYCScriptsOther::downloadProgress);
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool failed = !m_downloadCancelledByUser && (reply->error() != QNetworkReply::NoError || status >= 400);
        if (failed)
            qWarning() << "Download failed:" << reply->errorString();
        endDownload(failed);
    });

    Q_EMIT downloadStarted();
}

void GYCScriptsOther::endDownload(bool failed)
{
    if (!m_downloadReply)
        return;
    QNetworkReply *reply = m_downloadReply;
    reply->disconnect(this);
    if (reply->isRunning())
        reply->abort();
    if (failed) {
        // a broken transfer is no video: never leave it as if it were one
        m_downloadFile->cancelWriting();
        m_downloadFile->commit();
        Q_EMIT downloadCancelled();
    } else if (!m_downloadFile->commit()) {
        qWarning() << "Unable to save the download as" << m_downloadFile->fileName();
    }
    Q_EMIT downloadFinished();
}

void GYCScriptsOther::cancelDownloadOfFile()
{
    if (!m_downloadReply)
        return;
    Q_EMIT downloadCancelled();
    m_downloadCancelledByUser = true;
    // nothing but the end is reported after a cancel
    disconnect(m_downloadReply, &QNetworkReply::downloadProgress, this, nullptr);
    m_downloadReply->abort();
}
