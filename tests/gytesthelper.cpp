#include "gytesthelper.h"

#include <Magick++.h>
// Exiv2 0.27's image handle is a std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

namespace GYTest {

IsolatedEnvironment::IsolatedEnvironment()
{
    QDir().mkpath(configHome());
    QDir().mkpath(cacheHome());
    QDir().mkpath(runtimeDir());
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QProcessEnvironment IsolatedEnvironment::processEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void IsolatedEnvironment::applyToThisProcess() const
{
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()));
}

bool waitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
}

QStringList logLines(const QByteArray &stderrOutput)
{
    QStringList lines = QString::fromLocal8Bit(stderrOutput).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString logLinePattern(char letter, const QString &message)
{
    return QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[%1\] [^:]+::.*::\d+: %2$)")
        .arg(QString(QLatin1Char(letter)), QRegularExpression::escape(message));
}

void makeImage(const QString &path, const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY2(image.save(path, format), qPrintable(path));
}

void makeGif(const QString &path, int frames)
{
    std::vector<Magick::Image> images;
    for (int i = 0; i < frames; ++i) {
        Magick::Image frame(Magick::Geometry(8, 8), Magick::Color(i % 2 ? "red" : "blue"));
        frame.animationDelay(10);
        images.push_back(frame);
    }
    Magick::writeImages(images.begin(), images.end(), path.toStdString());
    QVERIFY(QFileInfo::exists(path));
}

void setXmpAttributes(const QString &path, const QString &attributes)
{
    const QString packet = QStringLiteral(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" %1/></rdf:RDF></x:xmpmeta>").arg(attributes);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    image->setXmpPacket(packet.toStdString());
    image->writeMetadata();
#pragma GCC diagnostic pop
}

} // namespace GYTest
