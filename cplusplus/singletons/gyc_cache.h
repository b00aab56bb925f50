#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

// One short text per file, kept across runs, so that a viewer can reopen a
// file where the user left it. An entry is found again only while the file
// keeps the modification time it had when the entry was stored.
class GYCCache : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit GYCCache(QObject *parent = nullptr);

    Q_INVOKABLE void setEntry(const QString &path, const QString &value);
    Q_INVOKABLE QString getEntry(const QString &path);

    // The key of a file in the cache: part of the file format of
    // "poscache", so it must never change.
    static QString positionKey(const QString &path);

private:
    std::unique_ptr<QSettings> m_store;
};
