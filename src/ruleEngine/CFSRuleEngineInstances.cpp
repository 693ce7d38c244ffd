// How a notification becomes instances of the rule environment: the texts of
// the make-instance calls that the rule files' classes accept.

#include "ruleEngine/CFSRuleEngine.h"

#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "watcher/CFSLayerPaths.h"
#include "watcher/CFSNotification.h"
#include "watcher/CFSNotificationCheck.h"

namespace
{
const char* const kCreateDir = "(of Create (_spaceID %1)(_dir TRUE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_path \"?::X?\")(_name \"\"))";
const char* const kCreateMovedDir = "(of CreateMoved (_spaceID %1)(_dir TRUE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_path \"?::X?\")(_name \"\"))";
const char* const kModifyDir = "(of Modify (_spaceID %1)(_dir TRUE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_newfsIDh %5)(_newfsIDl %6)(_path \"?::X?\")(_name \"\"))";
const char* const kRemoveDir = "(of Remove (_spaceID %1)(_dir TRUE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_path \"?::X?\")(_name \"\"))";
const char* const kRenameDir = "(of Rename (_spaceID %1)(_dir TRUE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_path \"?::X?\")(_name \"\")(_new \"?::Z?\"))";
const char* const kMoveDir = "(of Move   (_spaceID %1)(_dir TRUE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_path \"?::X?\")(_name \"\")(_new \"?::Z?\"))";
const char* const kCreateFile = "(of Create (_spaceID %1)(_dir FALSE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_path \"?::X?\")(_name \"?::Y?\"))";
const char* const kModifyFile = "(of Modify (_spaceID %1)(_dir FALSE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_newfsIDh %5)(_newfsIDl %6)(_path \"?::X?\")(_name \"?::Y?\"))";
const char* const kRemoveFile = "(of Remove (_spaceID %1)(_dir FALSE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_path \"?::X?\")(_name \"?::Y?\"))";
const char* const kRenameFile = "(of Rename (_spaceID %1)(_dir FALSE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_path \"?::X?\")(_name \"?::Y?\")(_new \"?::Z?\"))";
const char* const kMoveFile = "(of Move   (_spaceID %1)(_dir FALSE)(_index %2)(_fsIDh %3)(_fsIDl %4)(_path \"?::X?\")(_name \"?::Y?\")(_new \"?::Z?\"))";

const QByteArray kPlaceholderX = QByteArrayLiteral("?::X?");
const QByteArray kPlaceholderY = QByteArrayLiteral("?::Y?");
const QByteArray kPlaceholderZ = QByteArrayLiteral("?::Z?");

// The text as the contents of a rule-language string: the value the rules
// see is exactly the text.
QByteArray escaped(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    QByteArray result;
    result.reserve(bytes.size());
    for (const char c : qAsConst(bytes)) {
        if (c == '"' || c == '\\')
            result.append('\\');
        result.append(c);
    }
    return result;
}

QString directoryText(const QString& path, const QString& name)
{
    QString text = path + name;
    CFSLayerPaths::addSeparators(text, false);
    return text;
}

struct TInstance
{
    const char* templateText;
    QString x;
    QString y;
    QString z;
    quint64 modifiedID;
};

QByteArray fill(const TInstance& instance, quint32 spaceID, quint32 index, quint64 fsID)
{
    QString text = QString::fromLatin1(instance.templateText)
                       .arg(spaceID)
                       .arg(index)
                       .arg(quint32(fsID >> 32))
                       .arg(quint32(fsID & 0xFFFFFFFFu));
    if (text.contains(QLatin1String("%5")))
        text = text.arg(quint32(instance.modifiedID >> 32)).arg(quint32(instance.modifiedID & 0xFFFFFFFFu));
    const QByteArray pattern = text.toLatin1();
    // Each placeholder of the template is filled once; what was put in is
    // not searched again.
    QByteArray result;
    int from = 0;
    while (from < pattern.size()) {
        int next = -1;
        const QByteArray* placeholder = nullptr;
        const QString* value = nullptr;
        for (const auto& candidate : {std::make_pair(&kPlaceholderX, &instance.x), std::make_pair(&kPlaceholderY, &instance.y),
                                      std::make_pair(&kPlaceholderZ, &instance.z)}) {
            const int at = pattern.indexOf(*candidate.first, from);
            if (at >= 0 && (next < 0 || at < next)) {
                next = at;
                placeholder = candidate.first;
                value = candidate.second;
            }
        }
        if (next < 0) {
            result.append(pattern.mid(from));
            break;
        }
        result.append(pattern.mid(from, next - from));
        result.append(escaped(*value));
        from = next + placeholder->size();
    }
    return result;
}
} // namespace

QList<QByteArray> CFSRuleEngine::formatNotification(CFSNotification* notification)
{
    QList<QByteArray> texts;
    if (!notification)
        return texts;
    const CFSNotification& n = *notification;
    if (n.m_Type < CFSNotification::eCreateDirectory || n.m_Type > CFSNotification::eMoveAndRenameFile)
        return texts;
    if (n.m_Type == CFSNotification::eCreateMovedDirectory) {
        KL_DEBUG << "received CreateMovedDirectory ...";
    }

    const quint64 fsID = quint64(n.m_FSID);
    QList<TInstance> instances;
    switch (n.m_Type) {
    case CFSNotification::eCreateDirectory:
        instances << TInstance{kCreateDir, directoryText(n.m_Path, n.m_Name), QString(), QString(), 0};
        break;
    case CFSNotification::eCreateMovedDirectory:
        instances << TInstance{kCreateMovedDir, directoryText(n.m_Path, n.m_Name), QString(), QString(), 0};
        break;
    case CFSNotification::eModifyDirectory:
        instances << TInstance{kModifyDir, directoryText(n.m_Path, n.m_Name), QString(), QString(), fsID};
        break;
    case CFSNotification::eDeleteDirectory:
        instances << TInstance{kRemoveDir, directoryText(n.m_Path, n.m_Name), QString(), QString(), 0};
        break;
    case CFSNotification::eRenameDirectory:
        instances << TInstance{kRenameDir, directoryText(n.m_Path, n.m_Name), QString(),
                               directoryText(n.m_Path, n.m_NewName), 0};
        break;
    case CFSNotification::eMoveDirectory:
        instances << TInstance{kMoveDir, directoryText(n.m_Path, n.m_Name), QString(),
                               directoryText(n.m_NewPath, n.m_Name), 0};
        break;
    case CFSNotification::eMoveAndRenameDirectory:
        instances << TInstance{kMoveDir, directoryText(n.m_Path, n.m_Name), QString(),
                               directoryText(n.m_NewPath, n.m_Name), 0}
                  << TInstance{kRenameDir, directoryText(n.m_NewPath, n.m_Name), QString(),
                               directoryText(n.m_NewPath, n.m_NewName), 0};
        break;
    case CFSNotification::eCreateFile:
        instances << TInstance{kCreateFile, n.m_Path, n.m_Name, QString(), 0};
        break;
    case CFSNotification::eModifyFile:
        instances << TInstance{kModifyFile, n.m_Path, n.m_Name, QString(),
                               n.m_NewFSID != 0 ? quint64(n.m_NewFSID) : fsID};
        break;
    case CFSNotification::eDeleteFile:
        instances << TInstance{kRemoveFile, n.m_Path, n.m_Name, QString(), 0};
        break;
    case CFSNotification::eRenameFile:
        instances << TInstance{kRenameFile, n.m_Path, n.m_Name, n.m_NewName, 0};
        break;
    case CFSNotification::eMoveFile:
        instances << TInstance{kMoveFile, n.m_Path, n.m_Name, n.m_NewPath, 0};
        break;
    default:
        instances << TInstance{kMoveFile, n.m_Path, n.m_Name, n.m_NewPath, 0}
                  << TInstance{kRenameFile, n.m_NewPath, n.m_Name, n.m_NewName, 0};
        break;
    }
    for (const TInstance& instance : qAsConst(instances)) {
        ++m_InstanceIndex;
        texts << fill(instance, n.m_SpaceID, m_InstanceIndex, fsID);
    }
    return texts;
}

QList<QByteArray> CFSRuleEngine::formatNotifications(const QList<CFSNotification*>& notifications)
{
    QList<QByteArray> texts;
    for (CFSNotification* notification : notifications) {
        if (notification)
            texts << formatNotification(notification);
    }
    return texts;
}

void CFSRuleEngine::insertNotification(CFSNotification* notification)
{
    if (!notification)
        return;
    // Every producer reaches the engine here, a peer of the socket API too:
    // a path that could lead out of its space is not let in.
    const qint32 type = notification->m_Type;
    if (type >= CFSNotification::eCreateDirectory && type <= CFSNotification::eMoveAndRenameFile &&
        !CFSNotificationCheck::hasValidContent(*notification)) {
        KL_CRITICAL << "rejected notification" << quoted(notification->toString());
        return;
    }
    const QList<QByteArray> texts = formatNotification(notification);
    for (const QByteArray& text : texts) {
        KL_DEBUG << QLatin1Char('"') + QString::fromUtf8(text) + QLatin1Char('"');
        if (!m_ClipsEnvironment.makeInstance(text)) {
            KL_CRITICAL << "failed to insert notification" << quoted(notification->toString());
        }
    }
}
