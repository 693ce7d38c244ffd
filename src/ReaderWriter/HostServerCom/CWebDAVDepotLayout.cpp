#include "ReaderWriter/HostServerCom/CWebDAVDepotLayout.h"

#include <QAbstractMessageHandler>
#include <QBuffer>
#include <QRegularExpression>
#include <QXmlQuery>
#include <QXmlSerializer>
#include <QXmlStreamReader>
#include <algorithm>

#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// What the query engine finds wrong with a reply goes into the log, not to
// the process's error output.
class CXQueryMessages : public QAbstractMessageHandler
{
protected:
    void handleMessage(QtMsgType type, const QString& description, const QUrl&, const QSourceLocation& location) override
    {
        if (type == QtDebugMsg) {
            KL_DEBUG << "XQuery:" << description;
        } else {
            KL_WARNING << "XQuery:" << description << "line" << location.line() << "column" << location.column();
        }
    }
};
} // namespace

CPath CWebDAVDepotLayout::logMessagePath(quint64 position, quint64 pageSize)
{
    if (pageSize == 0)
        return CPath();
    return CPath(QStringLiteral("log/%1L/%2M").arg(position / pageSize).arg(position % pageSize));
}

CPath CWebDAVDepotLayout::blobPath(const QString& globalID)
{
    // The id comes from other members' messages: it must stay one name.
    if (globalID.size() < 19 || !CSafePathComponent::isSafe(globalID)) {
        KL_CRITICAL << "not a blob name:" << quoted(globalID);
        return CPath();
    }
    return CPath(QStringLiteral("data/%1/%2").arg(globalID.mid(16, 3), globalID));
}

bool CWebDAVDepotLayout::runXQuery(const QByteArray& inputData, const QString& queryString, QIODevice* output)
{
    if (inputData.isEmpty()) {
        criticalAssert("!inputData.isEmpty()", __FILE__, __LINE__);
        return false;
    }
    if (queryString.isEmpty()) {
        criticalAssert("!queryString.isEmpty()", __FILE__, __LINE__);
        return false;
    }
    QByteArray input = inputData;
    QBuffer inputBuffer(&input);
    inputBuffer.open(QIODevice::ReadOnly);
    CXQueryMessages messages;
    QXmlQuery query;
    query.setMessageHandler(&messages);
    query.bindVariable(QStringLiteral("xml"), &inputBuffer);
    query.setQuery(queryString);
    if (!query.isValid()) {
        criticalAssert("query.isValid()", __FILE__, __LINE__);
        return false;
    }
    if (!output->open(QIODevice::WriteOnly))
        return false;
    QXmlSerializer serializer(query, output);
    const bool ok = query.evaluateTo(&serializer);
    output->close();
    return ok;
}

bool CWebDAVDepotLayout::parseListDirContent(const QByteArray& response, QList<CPath>& list)
{
    if (response.isEmpty()) {
        criticalAssert("!response.isEmpty()", __FILE__, __LINE__);
        return false;
    }
    QByteArray tempResult;
    QBuffer output(&tempResult);
    const bool ok = runXQuery(response, QStringLiteral("<result>{doc($xml)/*:multistatus/*:response/*:href}</result>"),
                              &output);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        return false;
    }
    if (tempResult.isEmpty()) {
        criticalAssert("!tempResult.isEmpty()", __FILE__, __LINE__);
        return false;
    }
    list.clear();
    QXmlStreamReader reader(tempResult);
    bool haveBase = false;
    CPath base;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isCharacters())
            continue;
        const QString raw = reader.text().toString();
        const QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(raw.trimmed().toUtf8()));
        if (text.isEmpty()) {
            KL_CRITICAL << "empty text" << quoted(QString::fromUtf8(response));
            continue;
        }
        CPath path(text);
        if (!haveBase) {
            base = path;
            base.setTrailingSlash(true);
            haveBase = true;
            continue;
        }
        const CPath relative = base.relativePath(path);
        if (relative.isEmpty() || relative.count() == 0) {
            KL_CRITICAL << "empty path" << quoted(QString::fromUtf8(response));
            continue;
        }
        list.append(relative);
    }
    if (reader.hasError()) {
        KL_CRITICAL << "error!" << quoted(reader.errorString());
        return false;
    }
    return haveBase;
}

bool CWebDAVDepotLayout::numberOfName(const QString& name, QChar suffix, quint32& number)
{
    static const QRegularExpression digitsM(QStringLiteral("\\A(\\d+)M\\z"));
    static const QRegularExpression digitsL(QStringLiteral("\\A(\\d+)L\\z"));
    const QRegularExpressionMatch match = (suffix == QLatin1Char('L') ? digitsL : digitsM).match(name);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    number = match.captured(1).toUInt(&ok);
    return ok;
}

bool CWebDAVDepotLayout::positionOfPath(const CPath& path, quint32& page, quint32& message)
{
    page = 0;
    message = 0;
    if (path.count() < 2) {
        criticalAssert("path.size() == 2", __FILE__, __LINE__);
        return false;
    }
    quint32 p = 0;
    quint32 m = 0;
    const bool logPageOk = numberOfName(path.at(path.count() - 2), QLatin1Char('L'), p);
    const bool logMessageOk = numberOfName(path.at(path.count() - 1), QLatin1Char('M'), m);
    if (!logPageOk || !logMessageOk) {
        criticalAssert("logPageOk && logMessageOk", __FILE__, __LINE__);
        return false;
    }
    page = p;
    message = m;
    return true;
}

quint32 CWebDAVDepotLayout::getNextFreeSlot(QList<quint32> numbers, quint32 start)
{
    std::sort(numbers.begin(), numbers.end());
    for (int i = 1; i < numbers.size();) {
        if (numbers.at(i) == numbers.at(i - 1)) {
            KL_DEBUG << "removing doubled" << numbers.at(i);
            numbers.removeAt(i);
        } else {
            ++i;
        }
    }
    auto it = std::lower_bound(numbers.cbegin(), numbers.cend(), start);
    quint64 candidate = start;
    while (it != numbers.cend() && *it == candidate) {
        candidate = quint64(*it) + 1;
        ++it;
    }
    return quint32(qMin<quint64>(candidate, 0xFFFFFFFFu));
}

CWebDAVDepotLayout::TPositionOutcome CWebDAVDepotLayout::applyPositionRule(const QByteArray& listing, CPath& target,
                                                                            quint32 pageSize)
{
    QList<CPath> entries;
    if (listing.isEmpty() || !parseListDirContent(listing, entries)) {
        KL_CRITICAL << "unable to get log Page content"
                    << quoted(QString::fromUtf8(listing.left(qMax(0, qMin(250, listing.size() - 1)))));
        entries.clear();
    }
    QList<quint32> numbers;
    for (const CPath& entry : entries) {
        quint32 number = 0;
        if (entry.count() == 1 && !entry.endsWithSlash()
            && numberOfName(entry.at(0), QLatin1Char('M'), number))
            numbers.append(number);
    }
    quint32 page = 0;
    quint32 message = 0;
    positionOfPath(target, page, message);
    const quint32 next = getNextFreeSlot(numbers, message);
    CPath logFolder = target.parentPath().parentPath();
    logFolder.setTrailingSlash(false);
    if (next < pageSize) {
        target = logFolder + CPath(QStringLiteral("/%1L/%2M").arg(page).arg(next));
        return eSamePage;
    }
    target = logFolder + CPath(QStringLiteral("/%1L/%2M").arg(quint64(page) + 1).arg(0));
    return eNextPage;
}
