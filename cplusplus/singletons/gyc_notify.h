#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The message bus of the interface: a component that wants something done
// elsewhere emits one of these signals, the components that can do it
// listen. Senders and receivers never hold references to each other.
class GYCNotify : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit GYCNotify(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

Q_SIGNALS:
    void requestNewFile();
    void loadNewFile(QString path);
    void mainwindowToggleVisibility();
    void mainwindowToggleMaximized();
    void mainwindowShowFullscreen();
    void mainwindowShowNormal();
    void mainwindowStartSystemMove();
    void mainwindowKeyPress(int modifiers, int keycode);
    void mainwindowClose();
    void updateWindowSize(int w, int h);
    void closeAllMenus();
    void trayiconShowNotification(QString title, QString txt);
    void showMainContextMenu();
    void showSubWindow(QString wdw);
    void showExtNotSet();
    void resetFocus();
    void addRotation(int rot);
    void setImageAsync(bool async);
};
