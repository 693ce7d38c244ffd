// The process entry: one start of the program becomes a stop request to the
// running instance ("shutdown"), a wake-up message to it (a second start), or
// a full run of the client.

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <QVariant>
#include <memory>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CTranslationChoose.h"
#include "KLDeployment.h"
#include "app/CSigTermRelay.h"
#include "app/CStartUp.h"
#include "app/CStartUpEvent.h"
#include "app/CStartUpWindows.h"
#include "app/CTranslationLoad.h"
#include "app/DUVozozaDazuvadudov.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/CLog.h"
#include "threading/logging/createLogStream.h"

namespace
{
const QString kShutdown = QStringLiteral("shutdown");
const QString kAutostart = QStringLiteral("autostart");

// The styles the desktop looks for, in order; Fusion where neither is installed.
QStyle* createStyle(const QStringList& names)
{
    for (const QString& name : names) {
        if (QStyle* style = QStyleFactory::create(name))
            return style;
    }
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

// Whether this start only talks to the running instance: a stop request, or
// a later start that hands its message over. Such a start needs no screen,
// so that it also works from a terminal without a display. Asked before the
// application object exists, from the raw arguments.
bool talksToTheRunningInstanceOnly(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]).compare(kShutdown, Qt::CaseInsensitive) == 0)
            return true;
    }
    return !DUVozozaDazuvadudov::isFirstInstance();
}
} // namespace

void handleSigTerm(int signalNumber)
{
    CSigTermRelay::handleSigTerm(signalNumber);
}

bool parseArguments(QMap<QString, QVariant>& arguments)
{
    if (!QCoreApplication::instance())
        return false;
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 1) {
        KL_CRITICAL_ASSERT(args.size() >= 1);
        return false;
    }
    args.removeFirst();
    for (const QString& argument : args) {
        if (argument.compare(kShutdown, Qt::CaseInsensitive) == 0)
            arguments.insert(kShutdown, true);
        else if (argument.compare(kAutostart, Qt::CaseInsensitive) == 0)
            arguments.insert(kAutostart, true);
    }
    return true;
}

bool initLibraryPaths()
{
    if (!QCoreApplication::instance())
        return false;
    const QString folder = QCoreApplication::applicationDirPath();
    QCoreApplication::setLibraryPaths(QStringList() << folder << folder + QStringLiteral("/plugins"));
    return true;
}

bool loadTranslations(QTranslator& libraryTranslator, QTranslator& programTranslator)
{
    if (!QCoreApplication::instance())
        return false;
    if (qEnvironmentVariableIsEmpty("LANG")) {
        KL_WARNING << "no 'LANG' in environment found. Non-ASCII characters may not work.";
    }
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    KL_DEBUG << "translations in" << folder << "system locale" << QLocale::system().name();
    QString programLanguage = QStringLiteral("en");
    QString libraryLanguage = QStringLiteral("en");
    CTranslationChoose::chooseLanguage(folder, CGlobalData::instance()->getDataPath(), programLanguage,
                                       libraryLanguage);
    KL_DEBUG << "program language" << programLanguage << "library language" << libraryLanguage;
    if (CTranslationLoad::load(libraryTranslator, QStringLiteral("qt_") + libraryLanguage, folder)
        == CTranslationLoad::eLoaded)
        QCoreApplication::installTranslator(&libraryTranslator);
    if (CTranslationLoad::load(programTranslator, QStringLiteral("KorvaluneNXT_") + programLanguage, folder)
        == CTranslationLoad::eLoaded)
        QCoreApplication::installTranslator(&programTranslator);
    return true;
}

bool loadStyleSheet()
{
    if (!CIniFileSettings::instance()->getStartGUI())
        return true;
    QApplication* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return false;
    if (CGlobalData::instance()->isKDESession())
        QApplication::setStyle(createStyle(QStringList() << QStringLiteral("plastique")));
    else
        QApplication::setStyle(createStyle(QStringList() << QStringLiteral("cleanlooks")));
    const QString fileName = CGlobalData::instance()->getStyleSheetFile(true);
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (application->styleSheet().isEmpty())
            application->setStyleSheet(QString::fromLatin1(file.readAll()));
        file.close();
    } else {
        KL_CRITICAL << "unable to open sylesheet" << QStringLiteral("\"%1\"").arg(fileName);
    }
    return true;
}

bool create(QString& pidFilePath)
{
    if (!QCoreApplication::instance())
        return false;
    const qint64 pid = QCoreApplication::applicationPid();
    KL_DEBUG << "Pid: " << pid;
    pidFilePath = CGlobalData::instance()->getPidPath(true) + QStringLiteral("kl2_%1.pid").arg(pid);
    QFile file(pidFilePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray content = QByteArrayLiteral("Korvalune");
    const bool written = file.write(content) == content.size();
    file.close();
    return written;
}

void removePidFile(const QString& pidFilePath)
{
    QFile::remove(pidFilePath);
}

int main(int argc, char* argv[])
{
    // 1. SIGTERM ends the event loop in order once there is one.
    CSigTermRelay::install();
    // 2. The style asked for by name before the application object exists.
    if (QStyle* style = createStyle(QStringList() << QStringLiteral("plastique")))
        QApplication::setStyle(style);
    // 3. The preferences decide whether the process has a GUI at all.
    const bool guiEnabled = CIniFileSettings::instance()->getStartGUI();
    // 4./5. The application object; without a GUI for a start that only talks
    // to the running instance.
    const bool talksOnly = talksToTheRunningInstanceOnly(argc, argv);
    auto application =
        std::make_unique<DUVozozaDazuvadudov>(QStringLiteral("Korvalune2"), argc, argv, guiEnabled && !talksOnly);
    QCoreApplication::setApplicationName(QStringLiteral("Korvalune"));
    QCoreApplication::setOrganizationDomain(QString::fromUtf8(KL_ORGANIZATION_DOMAIN));
    QCoreApplication::setOrganizationName(QStringLiteral("korvalune"));
    CSigTermRelay::enable();

    // 6.
    auto arguments = std::make_unique<QMap<QString, QVariant>>();
    if (!parseArguments(*arguments) || !initLibraryPaths())
        return 1;

    // 7. Stop a running instance; nothing else.
    if (arguments->value(kShutdown, false).toBool())
        return DUVozozaDazuvadudov::quitRunningInstance() ? 1 : 0;

    // 8. Another instance runs, or is starting right now: wake it up.
    if (!DUVozozaDazuvadudov::isFirstInstance() || !application->claimInstanceLock())
        return application->sendMessage(QStringLiteral("Wake up!"), 200) ? 1 : 0;

    // 9. Listen for later starts.
    application->initialize(true);

    int exitCode = 1;
    QString pidFilePath;
    bool pidFileWritten = false;
    std::unique_ptr<QTranslator> libraryTranslator;
    std::unique_ptr<QTranslator> programTranslator;
    {
        // 10./11.
        CStartUp startUp;
        CStartUpWindows windows(&startUp);
        startUp.startLogging(CGlobalData::instance()->getLogPath(true), CLog::eDebug, CLog::eFileOnly,
                             CLog::eTruncate, true);
        // 12.
        pidFileWritten = true;
        if (!create(pidFilePath)) {
            KL_CRITICAL << "cannot write the pid file" << pidFilePath;
            startUp.stopLogging();
            removePidFile(pidFilePath);
            return 2;
        }
        libraryTranslator = std::make_unique<QTranslator>();
        programTranslator = std::make_unique<QTranslator>();
        // 13./14.
        if (loadTranslations(*libraryTranslator, *programTranslator)) {
            loadStyleSheet();
            // 15.
            const bool autostart = arguments->value(kAutostart, false).toBool();
            if (!startUp.startUp(!autostart)) {
                // A stop requested during the start is an orderly end.
                if (startUp.isStoppedByRequest())
                    exitCode = 0;
                startUp.stopLogging();
            } else {
                // 16.
                bool ready = true;
                if (CIniFileSettings::instance()->getStartGUI()) {
                    QWidget* window = startUp.getMainForm();
                    if (!window) {
                        KL_CRITICAL_ASSERT(window);
                        ready = false;
                    } else {
                        application->setActivationWindow(window);
                    }
                }
                // 17.
                QApplication::setQuitOnLastWindowClosed(false);
                // 18./19.
                CStartUpEventListener* listener = startUp.getStartUpEventListener();
                if (ready && !listener) {
                    KL_CRITICAL_ASSERT(listener);
                    ready = false;
                }
                if (ready && CSigTermRelay::isQuitRequested()) {
                    // The quit of a SIGTERM that came during the start-up was
                    // lost; the run ends as the end of the event loop ends it.
                    KL_DEBUG << "stop requested before the event loop";
                    startUp.onTermination();
                    exitCode = 0;
                } else if (ready) {
                    QCoreApplication::postEvent(listener, new CStartUpEvent(), Qt::LowEventPriority);
                    // 20.
                    exitCode = QApplication::exec();
                    KL_DEBUG << "event loop ended with" << exitCode;
                }
                startUp.stopLogging();
            }
        }
        // 21. Translators, pid file, then the start-up object.
        QCoreApplication::removeTranslator(programTranslator.get());
        QCoreApplication::removeTranslator(libraryTranslator.get());
        programTranslator.reset();
        libraryTranslator.reset();
        if (pidFileWritten)
            removePidFile(pidFilePath);
    }
    arguments.reset();
    application.reset();
    return exitCode;
}
