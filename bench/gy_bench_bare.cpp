// The floor the benchmark shows beside Glimmora: a bare Qt Quick window of
// Glimmora's default size and colour that shows one picture (a GIF as an
// animation), and nothing else.
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    // drawn as Glimmora draws it: a still picture decoded at the window's
    // size and not smoothed; an animation as Qt Quick alone can draw it, at
    // the size of its frames and, since it is drawn well below that size,
    // smoothed with mipmaps (Glimmora fits its frames to the window as it
    // reads them)
    const QByteArray head = QFileInfo(file).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0
                                ? "AnimatedImage { smooth: true; mipmap: true;"
                                : "Image { sourceSize: Qt.size(500, 400); smooth: false;";
    QQuickView view;
    view.setTitle(QFileInfo(file).fileName());
    view.setColor(QColor(0, 0, 0, 0xdd));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(500, 400);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\n" + head + " fillMode: Image.PreserveAspectFit; asynchronous: true; source: \""
                          + QUrl::fromLocalFile(file).toEncoded() + "\" }",
                      QUrl());
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, item);
    view.show();
    return app.exec();
}
