// Runs the Qt Quick tests of this folder (tst_*.qml) in an isolated
// environment, with the module "Glimmora" importable as in the program.
#include "gytesthelper.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT

public:
    Setup() { m_environment.applyToThisProcess(); }

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
        QCoreApplication::setOrganizationName(QString());
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }

private:
    GYTest::IsolatedEnvironment m_environment;
};

QUICK_TEST_MAIN_WITH_SETUP(glimmora_qml, Setup)

#include "tst_qml.moc"
