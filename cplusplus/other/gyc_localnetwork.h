#pragma once

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

// Network access of the QML engine that reaches local files and built-in
// resources only. A previewer makes no requests of its own: an image that a
// rendered Markdown file names by a web address is simply not shown. A
// "beside:" address (beside:///path) is a local file read whole beside the
// interface, within the time a picture may take to load: what Qt Quick
// would read in step from the file itself (an animation) reads it so.
class GYCLocalNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // true for the schemes this manager serves
    static bool isLocalScheme(const QString &scheme);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

class GYCLocalNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override;
};
