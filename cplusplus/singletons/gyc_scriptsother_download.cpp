#include "singletons/gyc_scriptsother.h"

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
}

void GYCScriptsOther::startDownloadOfFile(QString url, QString filename)
{
    qDebug() << "args: url =" << url;

    const QUrl address(url, QUrl::TolerantMode);
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")) {
        qWarning() << "Only http and https addresses can be downloaded:" << url;
        return;
    }

    const QString proposed = GYCSettingsCPP::get().lastDownloadFolder() + QLatin1Char('/') + filename;
    const QString target = m_saveFileChooser ? m_saveFileChooser(proposed)
                                             : QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save file as"), proposed);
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
