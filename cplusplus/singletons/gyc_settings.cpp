#include "singletons/gyc_settings.h"

#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_programs.h"
#include "singletons/gyc_settingscpp.h"

#include <QFileInfo>
#include <QMetaProperty>
#include <QStringList>

namespace {

constexpr int saveDelayMs = 100;

// The properties that live in the file: all of this class's own.
template<typename F>
void forEachSetting(const QObject *object, F &&f)
{
    const QMetaObject *meta = object->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        f(meta->property(i));
}

QVariant converted(const QVariant &value, QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
        return value.toInt();
    default:
        return value.toString();
    }
}

} // namespace

QString GYCSettings::keyOf(const char *propertyName)
{
    if (qstrcmp(propertyName, "notifyNextLaunchHiddenToSystemTray") == 0)
        return QStringLiteral("notifyNextlaunchHiddenToSystemTray");
    return QString::fromLatin1(propertyName);
}

GYCSettings::GYCSettings(QObject *parent)
    : QObject(parent)
    , m_language(GYCSettingsCPP::defaultLanguage())
    , m_defaultAppImages(GYCSettingsCPP::defaultImagesApp())
    , m_defaultAppDocuments(GYCSettingsCPP::desktopDefaultApp())
    , m_defaultAppArchives(GYCSettingsCPP::desktopDefaultApp())
    , m_defaultAppVideos(GYCSettingsCPP::desktopDefaultApp())
    , m_defaultAppComicBooks(GYCSettingsCPP::desktopDefaultApp())
    , m_defaultAppEBooks(GYCSettingsCPP::desktopDefaultApp())
    , m_defaultAppText(GYCSettingsCPP::desktopDefaultApp())
    , m_defaultAppUrl(GYCSettingsCPP::desktopDefaultApp())
    , m_filedialogLocation(GYCSettingsCPP::defaultFiledialogLocation())
    , m_lastDownloadFolder(GYCSettingsCPP::defaultLastDownloadFolder())
    , m_executableYtDlp(GYCSettingsCPP::defaultExecutableYtDlp())
{
    const QString &file = GYCConfigFiles::get().getSettingsFile();
    m_firstStart = !QFileInfo::exists(file);
    m_store = std::make_unique<QSettings>(file, QSettings::IniFormat);

    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &GYCSettings::saveSettings);

    loadSettings();

    if (m_firstStart) {
        // The first of these that is installed becomes the image viewer.
        const QStringList imageViewers{QStringLiteral("halvane"), QStringLiteral("gwenview"), QStringLiteral("nomacs"),
                                       QStringLiteral("eog"),     QStringLiteral("feh"),      QStringLiteral("gthumb"),
                                       QStringLiteral("mirage"),  QStringLiteral("geeqie")};
        for (const QString &viewer : imageViewers) {
            if (checkToolExistence(viewer)) {
                m_defaultAppImages = viewer;
                break;
            }
        }
        m_saveTimer.start();
    }

    // After an upgrade start-up handed the new version over: it is saved
    // right away, or every start would count as an upgrade again.
    if (m_version != m_store->value(QStringLiteral("version")).toString())
        m_saveTimer.start();

    GYCSettingsCPP::emptyAppsToDefault({&m_defaultAppImages, &m_defaultAppDocuments, &m_defaultAppArchives,
                                        &m_defaultAppVideos, &m_defaultAppComicBooks, &m_defaultAppEBooks,
                                        &m_defaultAppText, &m_defaultAppUrl});

    GYCSettingsCPP &snapshot = GYCSettingsCPP::get();
    connect(&snapshot, &GYCSettingsCPP::versionChanged, this, [this, &snapshot]() {
        m_version = snapshot.version();
        Q_EMIT versionChanged();
    });
    connect(&snapshot, &GYCSettingsCPP::lastDownloadFolderChanged, this, [this, &snapshot]() {
        m_lastDownloadFolder = snapshot.lastDownloadFolder();
        Q_EMIT lastDownloadFolderChanged();
    });

    const QMetaMethod schedule = metaObject()->method(metaObject()->indexOfSlot("scheduleSave()"));
    forEachSetting(this, [this, &schedule](const QMetaProperty &property) {
        connect(this, property.notifySignal(), this, schedule);
    });
}

GYCSettings::~GYCSettings()
{
    // A change whose delay has not run out yet is not lost.
    if (m_saveTimer.isActive())
        saveSettings();
}

// Runs from the constructor only, before anything is connected to the
// change signals: they need neither blocking nor sending afterwards.
void GYCSettings::loadSettings()
{
    forEachSetting(this, [this](const QMetaProperty &property) {
        const QVariant value = m_store->value(keyOf(property.name()), property.read(this));
        property.write(this, converted(value, property.metaType()));
    });

    // A version that start-up gave the snapshot (after an upgrade) wins
    // over the stored one.
    const QString snapshotVersion = GYCSettingsCPP::get().version();
    if (!snapshotVersion.isEmpty())
        m_version = snapshotVersion;
}

void GYCSettings::saveSettings()
{
    forEachSetting(this, [this](const QMetaProperty &property) {
        m_store->setValue(keyOf(property.name()), property.read(this));
    });
    m_store->sync();
    if (m_store->status() != QSettings::NoError)
        qWarning() << "Unable to save the settings to" << m_store->fileName();
}

void GYCSettings::scheduleSave()
{
    m_saveTimer.start();
}

bool GYCSettings::checkToolExistence(const QString &tool)
{
    qDebug() << "args: tool =" << tool;

    // the system's default application needs no check
    if (tool == QLatin1String("_default_"))
        return true;

    // Installed only when which could run, finished in time and said yes.
    return GYCPrograms::isInstalled(tool);
}
