#include "ReaderWriter/EventsAndMessages/Events/spaceStatusTexts.h"

#include <QtGlobal>

const QStringList& spaceStatusTexts()
{
    // Marked for translation but never translated: the list keeps the built-in
    // texts even after a translator is installed.
    static const QStringList texts = {
        QString::fromLatin1(
            QT_TRANSLATE_NOOP("QObject", "Der Space wurde vom Host-Betreiber zwecks Wartung deaktiviert!")),
        QString::fromLatin1(
            QT_TRANSLATE_NOOP("QObject", "Der Space wurde vom Host-Betreiber nach der Wartung wieder aktiviert!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde vom Space-Besitzer deaktiviert!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde vom Space-Besitzer wieder aktiviert!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde geloscht!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde wieder hergestellt!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Das Speicherlimit Ihres Depots wurde erreicht!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Das Speicherlimit Ihres Depots ist ok!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Das Speicherlimit Ihres Depots wurde erreicht!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Das Speicherlimit Ihres Depots ist ok!")),
        QString::fromLatin1(
            QT_TRANSLATE_NOOP("QObject", "Das Transferlimit Ihres Depots fuer diesen Monat wurde erreicht!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Das Transferlimit Ihres Depots ist ok!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde deaktiviert!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde wieder aktiviert!")),
        QString::fromLatin1(
            QT_TRANSLATE_NOOP("QObject", "Der Space wurde auf Read-Only gesetzt. Keine Uploads mehr moeglich!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Uploads zum Space sind wieder moeglich!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde vom Host-Admin deaktiviert!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde vom Host-Admin wieder aktiviert!")),
        QString::fromLatin1(
            QT_TRANSLATE_NOOP("QObject", "Der Space wurde zwecks Restore eines Backups verruebergehend deaktiviert!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde wieder aktiviert!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde geloescht!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Der Space wurde wieder hergestellt!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Logindaten sind falsch!")),
        QString::fromLatin1(QT_TRANSLATE_NOOP("QObject", "Logindaten werden wieder akzeptiert!")),
    };
    return texts;
}
