#include "CSyncReplayScript.h"

#include <QCryptographicHash>
#include <QMap>

namespace
{
// Steps are one second apart from here on (milliseconds since 1970).
constexpr qint64 kFirstStepTime = 1714000000000;
} // namespace

CSyncReplayScript::CSyncReplayScript(quint32 seed, int stepCount)
    : m_State(seed == 0 ? 1u : seed)
{
    // Weights of the step kinds (contents come on their own, see below).
    const QList<QPair<TKind, quint32>> weights = {
        {eCreateFile, 10}, {eNewVersion, 6},   {eRenameFile, 4},   {eMoveFile, 4},
        {eDeleteFile, 3},  {eRecoverFile, 3},  {eCreateFolder, 4}, {eRenameFolder, 2},
        {eMoveFolder, 2},  {eDeleteFolder, 1}};
    quint32 total = 0;
    for (const auto& weight : weights)
        total += weight.second;

    while (m_Steps.size() < stepCount) {
        TStep step;
        step.time = kFirstStepTime + qint64(m_Steps.size()) * 1000;
        const int left = stepCount - m_Steps.size();
        // A content arrives a few steps after its creation, with other
        // members' changes in between; none is left pending at the end.
        const bool contentDue = !m_Pending.isEmpty() && (left <= m_Pending.size() || next(3) == 0);
        if (contentDue) {
            tryStep(eContentArrived, step);
            m_Steps << step;
            continue;
        }
        quint32 pick = next(total);
        TKind kind = eCreateFile;
        for (const auto& weight : weights) {
            if (pick < weight.second) {
                kind = weight.first;
                break;
            }
            pick -= weight.second;
        }
        // A creation needs a content step too.
        if (kind == eCreateFile && left < m_Pending.size() + 2)
            continue;
        if (tryStep(kind, step))
            m_Steps << step;
    }
}

quint32 CSyncReplayScript::next(quint32 bound)
{
    // xorshift32: the same sequence on every platform and library.
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    return bound == 0 ? 0 : m_State % bound;
}

QString CSyncReplayScript::pathOf(const QString& id) const
{
    const QString parent = m_Entries.value(id).parentID;
    return parent == QLatin1String(kRootID) ? QStringLiteral("/") : folderPathWithName(parent);
}

QString CSyncReplayScript::folderPathWithName(const QString& folderID) const
{
    if (folderID == QLatin1String(kRootID))
        return QStringLiteral("/");
    return pathOf(folderID) + m_Entries.value(folderID).name + QLatin1Char('/');
}

QString CSyncReplayScript::rowPathOf(const QString& id) const
{
    const TEntry& entry = m_Entries[id];
    return entry.trashed ? entry.trashedPath : pathOf(id);
}

void CSyncReplayScript::trash(const QString& id)
{
    TEntry& entry = m_Entries[id];
    entry.trashedPath = pathOf(id);
    entry.trashed = true;
}

bool CSyncReplayScript::isLive(const QString& id) const
{
    return id == QLatin1String(kRootID) || (m_Entries.contains(id) && !m_Entries.value(id).trashed);
}

bool CSyncReplayScript::isBelow(const QString& id, const QString& folderID) const
{
    QString at = m_Entries.value(id).parentID;
    while (!at.isEmpty() && at != QLatin1String(kRootID)) {
        if (at == folderID)
            return true;
        at = m_Entries.value(at).parentID;
    }
    return false;
}

QStringList CSyncReplayScript::liveFolders() const
{
    QStringList folders{QLatin1String(kRootID)};
    folders << entriesWhere(true, false);
    return folders;
}

QStringList CSyncReplayScript::entriesWhere(bool folder, bool trashed) const
{
    QStringList found;
    for (const QString& id : m_Order) {
        const TEntry& entry = m_Entries[id];
        if (entry.folder == folder && entry.trashed == trashed)
            found << id;
    }
    return found;
}

QStringList CSyncReplayScript::liveBelow(const QString& folderID) const
{
    QStringList found;
    for (const QString& id : m_Order) {
        if (!m_Entries[id].trashed && isBelow(id, folderID))
            found << id;
    }
    return found;
}

QByteArray CSyncReplayScript::makeContent()
{
    // Now and then an empty file, whose content is as long as a placeholder.
    const int size = next(15) == 0 ? 0 : 1 + int(next(6000));
    QByteArray content;
    content.reserve(size);
    if (next(2) == 0) {
        // Text, which the blob format compresses.
        while (content.size() < size)
            content += QByteArray("line ") + QByteArray::number(next(100000)) + " of a replayed file\n";
        content.truncate(size);
    } else {
        for (int i = 0; i < size; ++i)
            content += char(next(256));
    }
    return content;
}

QString CSyncReplayScript::newFileName(const QString& like)
{
    const int dot = like.lastIndexOf(QLatin1Char('.'));
    return QStringLiteral("r%1").arg(++m_Counter) + (dot < 0 ? QString() : like.mid(dot));
}

bool CSyncReplayScript::tryStep(TKind kind, TStep& step)
{
    step.kind = kind;
    const QStringList files = entriesWhere(false, false);
    QStringList settled;
    for (const QString& id : files) {
        if (!m_Entries[id].pending)
            settled << id;
    }
    auto pickOf = [this](const QStringList& from) { return from.at(int(next(quint32(from.size())))); };
    auto describe = [this, &step](const QString& id) {
        step.id = id;
        step.parentID = m_Entries[id].parentID;
        step.path = rowPathOf(id);
        step.name = m_Entries[id].name;
    };
    auto addVersion = [this, &step](TEntry& entry) {
        step.content = makeContent();
        step.versionID = QStringLiteral("V%1").arg(++m_Counter);
        entry.versions << step.versionID;
        entry.sizes << step.content.size();
        entry.content = step.content;
    };

    switch (kind) {
    case eCreateFile:
    case eCreateFolder: {
        TEntry entry;
        entry.folder = kind == eCreateFolder;
        entry.parentID = pickOf(liveFolders());
        entry.id = QStringLiteral("%1%2").arg(entry.folder ? QLatin1Char('D') : QLatin1Char('F')).arg(++m_Counter);
        entry.name = entry.folder ? QStringLiteral("d%1").arg(m_Counter)
                                  : QStringLiteral("f%1").arg(m_Counter) +
                                        (next(2) == 0 ? QStringLiteral(".txt") : QStringLiteral(".bin"));
        m_Order << entry.id;
        m_Entries.insert(entry.id, entry);
        describe(entry.id);
        if (!entry.folder) {
            addVersion(m_Entries[entry.id]);
            m_Entries[entry.id].pending = true;
            m_Pending << entry.id;
        }
        return true;
    }
    case eContentArrived: {
        const QString id = m_Pending.takeFirst();
        m_Entries[id].pending = false;
        describe(id);
        step.versionID = m_Entries[id].versions.last();
        return true;
    }
    case eNewVersion: {
        if (settled.isEmpty())
            return false;
        const QString id = pickOf(settled);
        describe(id);
        step.previousVersionID = m_Entries[id].versions.last();
        addVersion(m_Entries[id]);
        return true;
    }
    case eRenameFile: {
        if (settled.isEmpty())
            return false;
        const QString id = pickOf(settled);
        describe(id);
        step.newName = newFileName(step.name);
        m_Entries[id].name = step.newName;
        return true;
    }
    case eMoveFile:
    case eMoveFolder: {
        QStringList candidates = kind == eMoveFile ? settled : entriesWhere(true, false);
        if (candidates.isEmpty())
            return false;
        const QString id = pickOf(candidates);
        QStringList targets;
        for (const QString& folder : liveFolders()) {
            if (folder != m_Entries[id].parentID && folder != id && !isBelow(folder, id))
                targets << folder;
        }
        if (targets.isEmpty())
            return false;
        describe(id);
        if (kind == eMoveFolder)
            step.below = liveBelow(id);
        step.targetID = pickOf(targets);
        step.targetPath = folderPathWithName(step.targetID);
        m_Entries[id].parentID = step.targetID;
        return true;
    }
    case eDeleteFile: {
        if (settled.isEmpty())
            return false;
        const QString id = pickOf(settled);
        describe(id);
        trash(id);
        return true;
    }
    case eRecoverFile: {
        // Back into the folder it was deleted from, while that folder lives.
        QStringList recoverable;
        for (const QString& id : entriesWhere(false, true)) {
            if (isLive(m_Entries[id].parentID))
                recoverable << id;
        }
        if (recoverable.isEmpty())
            return false;
        const QString id = pickOf(recoverable);
        describe(id);
        step.targetID = step.parentID;
        step.targetPath = pathOf(id);
        step.newName = step.name;
        m_Entries[id].trashed = false;
        return true;
    }
    case eRenameFolder: {
        const QStringList folders = entriesWhere(true, false);
        if (folders.isEmpty())
            return false;
        const QString id = pickOf(folders);
        describe(id);
        step.below = liveBelow(id);
        step.newName = QStringLiteral("e%1").arg(++m_Counter);
        m_Entries[id].name = step.newName;
        return true;
    }
    case eDeleteFolder: {
        QStringList folders;
        for (const QString& id : entriesWhere(true, false)) {
            bool waitsForContent = false;
            for (const QString& below : liveBelow(id))
                waitsForContent = waitsForContent || m_Entries[below].pending;
            if (!waitsForContent)
                folders << id;
        }
        if (folders.isEmpty())
            return false;
        const QString id = pickOf(folders);
        describe(id);
        step.below = liveBelow(id);
        for (const QString& below : step.below)
            trash(below);
        trash(id);
        return true;
    }
    }
    return false;
}

QStringList CSyncReplayScript::expectedDisk() const
{
    QStringList lines;
    for (const QString& id : m_Order) {
        const TEntry& entry = m_Entries[id];
        if (entry.trashed)
            continue;
        if (entry.folder)
            lines << folderPathWithName(id);
        else
            lines << QStringLiteral("%1%2 %3 %4")
                         .arg(pathOf(id), entry.name)
                         .arg(entry.content.size())
                         .arg(digest(entry.content));
    }
    lines.sort();
    return lines;
}

QStringList CSyncReplayScript::expectedRows() const
{
    QStringList lines;
    for (const QString& id : m_Order) {
        const TEntry& entry = m_Entries[id];
        QString line = rowPathOf(id) + entry.name;
        if (entry.folder)
            line += QLatin1Char('/');
        if (entry.trashed)
            line += QStringLiteral(" trashed");
        else if (entry.folder)
            line += QStringLiteral(" onDisk");
        if (!entry.folder) {
            line += QStringLiteral(" current=") + entry.versions.last();
            if (!entry.trashed)
                line += QStringLiteral(" onDisk=") + entry.versions.last();
            QStringList versions;
            for (int i = 0; i < entry.versions.size(); ++i) {
                // Numbered in order, each after the one before, all in the archive.
                versions << QStringLiteral("%1 no=%2%3 size=%4 archived")
                                .arg(entry.versions.at(i))
                                .arg(i + 1)
                                .arg(i == 0 ? QString() : QStringLiteral(" after=") + entry.versions.at(i - 1))
                                .arg(entry.sizes.at(i));
            }
            line += QStringLiteral(" versions=") + versions.join(QStringLiteral(", "));
        }
        lines << line;
    }
    lines.sort();
    return lines;
}

QStringList CSyncReplayScript::kindCounts() const
{
    QMap<int, int> counts;
    for (const TStep& step : m_Steps)
        ++counts[step.kind];
    QStringList lines;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        lines << QStringLiteral("%1 %2").arg(kindName(TKind(it.key()))).arg(it.value());
    return lines;
}

QString CSyncReplayScript::digest(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().left(12));
}

QString CSyncReplayScript::kindName(TKind kind)
{
    switch (kind) {
    case eCreateFile:
        return QStringLiteral("create-file");
    case eContentArrived:
        return QStringLiteral("content");
    case eNewVersion:
        return QStringLiteral("new-version");
    case eRenameFile:
        return QStringLiteral("rename-file");
    case eMoveFile:
        return QStringLiteral("move-file");
    case eDeleteFile:
        return QStringLiteral("delete-file");
    case eRecoverFile:
        return QStringLiteral("recover-file");
    case eCreateFolder:
        return QStringLiteral("create-folder");
    case eRenameFolder:
        return QStringLiteral("rename-folder");
    case eMoveFolder:
        return QStringLiteral("move-folder");
    case eDeleteFolder:
        return QStringLiteral("delete-folder");
    }
    return QString();
}
