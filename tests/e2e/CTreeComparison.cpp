#include "CTreeComparison.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "IniFile/CGlobalData.h"

namespace
{
QString describe(const CTreeComparison::TEntry& entry)
{
    if (entry.m_IsFolder)
        return QStringLiteral("folder");
    return QStringLiteral("%1 B, sha1 %2").arg(entry.m_Size).arg(QString::fromLatin1(entry.m_Digest.left(12)));
}
} // namespace

CTreeComparison::TTree CTreeComparison::snapshot(const QString& root)
{
    TTree tree;
    QString base = root;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString meta = CGlobalData::getSpaceMetaFolderName();
    meta.chop(meta.endsWith(QLatin1Char('/')) ? 1 : 0);
    QDirIterator it(base, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(base.size());
        if (relative == meta || relative.startsWith(meta + QLatin1Char('/')))
            continue;
        const QFileInfo info = it.fileInfo();
        TEntry entry;
        entry.m_IsFolder = info.isDir();
        if (!entry.m_IsFolder) {
            entry.m_Size = info.size();
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha1);
            if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
                entry.m_Digest = hash.result().toHex();
            else
                entry.m_Digest = QByteArrayLiteral("unreadable");
        }
        tree.insert(relative, entry);
    }
    return tree;
}

QString CTreeComparison::diff(const TTree& left, const TTree& right, const QString& leftName, const QString& rightName)
{
    QStringList lines;
    for (auto it = left.cbegin(); it != left.cend(); ++it) {
        const auto other = right.constFind(it.key());
        if (other == right.cend())
            lines << QStringLiteral("only on %1: %2 (%3)").arg(leftName, it.key(), describe(it.value()));
        else if (!(other.value() == it.value()))
            lines << QStringLiteral("differs: %1 (%2: %3; %4: %5)")
                         .arg(it.key(), leftName, describe(it.value()), rightName, describe(other.value()));
    }
    for (auto it = right.cbegin(); it != right.cend(); ++it) {
        if (!left.contains(it.key()))
            lines << QStringLiteral("only on %1: %2 (%3)").arg(rightName, it.key(), describe(it.value()));
    }
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}
