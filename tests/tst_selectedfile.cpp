// The mode that loads the file selected in the active Dolphin window, on a
// private session bus with small stand-ins for Dolphin and KDE's clipboard
// manager.
#include "gytesthelper.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

class FakeKlipper : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.klipper.klipper")

public:
    QString text;

public slots:
    QString getClipboardContents() { return text; }
    void setClipboardContents(const QString &value) { text = value; }
};

class FakeWindow : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qtproject.Qt.QWidget")
    Q_PROPERTY(bool isActiveWindow READ isActiveWindow)

public:
    bool isActiveWindow() const { return true; }
};

class FakeCopyLocation : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qtproject.Qt.QAction")

public:
    FakeKlipper *klipper = nullptr;
    QString selected;

public slots:
    void trigger() { klipper->text = selected; }
};

// The desktop: a clipboard manager, and a Dolphin window whose selection
// is `selected` (none when empty).
int fakeDesktop(const QString &selected)
{
    // The objects below live on this stack frame for the whole event loop started at the end,
    // which keeps them alive as long as the bus may call them.
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeKlipper klipper;
    bus.registerObject(QStringLiteral("/klipper"), &klipper, QDBusConnection::ExportAllSlots);
    bus.registerService(QStringLiteral("org.kde.klipper"));
    FakeWindow window;
    FakeCopyLocation copy;
    copy.klipper = &klipper;
    copy.selected = selected;
    // With an empty selection no Dolphin service or objects are registered, which gives the "no
    // dolphin" row a desktop without any Dolphin window.
    if (!selected.isEmpty()) {
        bus.registerObject(QStringLiteral("/dolphin/Dolphin_1"), &window, QDBusConnection::ExportAllProperties);
        bus.registerObject(QStringLiteral("/dolphin/Dolphin_1/actions/copy_location"), &copy, QDBusConnection::ExportAllSlots);
        bus.registerService(QStringLiteral("org.kde.dolphin-4242"));
    }
    // The parent blocks on waitForReadyRead until this line arrives; without the flush it could
    // stay buffered in the pipe, and the parent would give up after 10 s.
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

class TestSelectedFile : public QObject
{
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
};

void TestSelectedFile::cases_data()
{
    QTest::addColumn<QString>("selection"); // "file", "folder" or "" (no Dolphin)
    QTest::newRow("a file") << "file";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("no dolphin") << "";
}

void TestSelectedFile::cases()
{
    QFETCH(QString, selection);
    QVERIFY2(QDBusConnection::sessionBus().interface() != nullptr, "no session bus (the test runs itself through dbus-run-session)");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chosen picture.png"));
    GYTest::makeImage(file);
    // "file" selects the created image, "folder" selects the temporary directory, and the "no
    // dolphin" row gets an empty string.
    const QString selected = selection == QLatin1String("file") ? file : selection == QLatin1String("folder") ? dir.path() : QString();

    QProcess desktop;
    // The child is this same test binary; main sees --fake-desktop and runs fakeDesktop instead of
    // the tests, on the same private bus.
    desktop.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fake-desktop"), selected});
    QVERIFY(desktop.waitForReadyRead(10000));
    QDBusInterface klipper(QStringLiteral("org.kde.klipper"), QStringLiteral("/klipper"), QStringLiteral("org.kde.klipper.klipper"));
    // Seeds the clipboard so the check at the end can confirm this value is still there after the
    // run.
    klipper.call(QStringLiteral("setClipboardContents"), QStringLiteral("what the user copied before"));

    GYTest::IsolatedEnvironment env;
    QProcess glimmora;
    glimmora.setProcessEnvironment(env.processEnvironment());
    if (selection == QLatin1String("file")) {
        // a running instance receives it
        QProcess first;
        first.setProcessEnvironment(env.processEnvironment());
        first.start(QStringLiteral(GY_BINARY));
        // Waits for the first instance's entry in the runtime directory, so the second start finds
        // a running instance rather than becoming one.
        QVERIFY(GYTest::waitFor([&] { return QFileInfo::exists(env.runtimeDir() + QStringLiteral("/org.glimmora.Glimmora")); }));
        glimmora.start(QStringLiteral(GY_BINARY), {QStringLiteral("--load-selected-file")});
        QVERIFY(glimmora.waitForFinished(30000));
        QCOMPARE(glimmora.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(glimmora.readAllStandardOutput()),
                 QStringLiteral("\n >> Loading file:%1\n\nRunning instance of Glimmora detected, connecting to existing instance.\n").arg(file));
        first.kill();
        first.waitForFinished();
    } else {
        // A folder selection ends the same way as no Dolphin at all: the expected output below is
        // the not-found message.
        glimmora.start(QStringLiteral(GY_BINARY), {QStringLiteral("--load-selected-file")});
        QVERIFY(glimmora.waitForFinished(30000));
        QCOMPARE(glimmora.exitCode(), 0);
        QCOMPARE(glimmora.readAllStandardOutput(),
                 QByteArray("\n >> No active Dolphin window with a selected file has been found... Stopping here!\n\n"));
    }

    // the clipboard holds what it held before
    const QDBusReply<QString> clip = klipper.call(QStringLiteral("getClipboardContents"));
    QCOMPARE(clip.value(), QStringLiteral("what the user copied before"));
    desktop.kill();
    desktop.waitForFinished();
}

int main(int argc, char **argv)
{
    // Child mode: the optional second argument is the selection, and a missing one means no
    // selection.
    if (argc > 1 && qstrcmp(argv[1], "--fake-desktop") == 0) {
        QCoreApplication app(argc, argv);
        return fakeDesktop(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    }
    // Everything runs on a private session bus of its own.
    if (qEnvironmentVariableIsEmpty("GY_PRIVATE_BUS")) {
        // Setting the variable before re-running makes the copy inside dbus-run-session skip this
        // branch, so the wrapping happens only once.
        qputenv("GY_PRIVATE_BUS", "1");
        // dbus-run-session runs the command after "--" (this binary and its original arguments)
        // with a new session bus.
        QStringList args = {QStringLiteral("--"), QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        QProcess bus;
        bus.setProcessChannelMode(QProcess::ForwardedChannels);
        bus.start(QStringLiteral("dbus-run-session"), args);
        if (!bus.waitForStarted()) {
            std::fprintf(stderr, "%s\n", qPrintable(GYTest::missingTool(QStringLiteral("dbus-run-session"), QStringLiteral("dbus"))));
            return 1;
        }
        // Waits with no time limit and returns the inner run's exit code as this process's own.
        bus.waitForFinished(-1);
        return bus.exitCode();
    }
    // Reached only inside the private bus, where the tests themselves run.
    return GYTest::runIsolated<TestSelectedFile>(argc, argv);
}

#include "tst_selectedfile.moc"
