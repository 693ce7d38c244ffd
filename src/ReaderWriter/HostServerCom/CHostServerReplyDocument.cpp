#include "ReaderWriter/HostServerCom/CHostServerReplyDocument.h"

#include "IniFile/CXMLReader.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
struct TStatusBit
{
    quint32 bit;
    const char* text;
    AProtocol::TInternalErrorType error;
};

const TStatusBit kStatusBits[] = {
    {0x001, "The space has been disabled by system for maintenance.", AProtocol::eDisabledForMaintenance},
    {0x002, "The space has been disabled by the owner.", AProtocol::eDisabledByOwner},
    {0x004, "The space has been deleted by the owner or provider.", AProtocol::eSpaceDeleted},
    {0x008, "The disk limit of the repository has been reached (physical).", AProtocol::ePhysicalDiskLimitReached},
    {0x010, "The disk limit of the repository has been reached.", AProtocol::eRepositoryDiskLimitReached},
    {0x020, "The traffic limit for this month has been reached.", AProtocol::eRepositoryTrafficLimitReached},
    {0x040, "General disable flag.", AProtocol::eGeneralDisableFlag},
    {0x080, "The space is set to READONLY (no more uploads allowed).", AProtocol::eSpaceReadOnly},
    {0x100, "The space has been disabled by the host provider.", AProtocol::eDisabledByProvider},
    {0x200, "The space has been temporarily disabled due to restore.", AProtocol::eDisabledToRestore},
    {0x400, "The space has no more host (it has been physically deleted).", AProtocol::eSpaceHasNoMoreHost},
};

quint64 readUnsigned(CXMLReader& reader, const QString& tag)
{
    bool ok = false;
    const quint64 value = reader.getTagValue(tag).toULongLong(&ok);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        return 0;
    }
    return value;
}
} // namespace

QByteArray CHostServerReplyDocument::repair(const QByteArray& body)
{
    if (!body.endsWith("<velmistarova>"))
        return body;
    QByteArray repaired = body;
    repaired.replace("</errorcode><velmistarova>", "</errorcode></velmistarova>");
    return repaired;
}

bool CHostServerReplyDocument::evaluate(const QByteArray& body, quint64 requestRestoreID, TOutcome& outcome)
{
    const QByteArray repaired = repair(body);
    const int zero = repaired.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? repaired : repaired.left(zero));
    if (!text.startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive))
        return false;
    CXMLReader reader;
    if (!reader.loadInXMLByString(text))
        return false;

    outcome = TOutcome();
    bool ok = false;
    const QString statusText = reader.getTagValue(QStringLiteral("status"));
    quint32 status = statusText.toUInt(&ok);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        status = 0;
    }
    if (status != 0) {
        for (const TStatusBit& entry : kStatusBits) {
            if (!(status & entry.bit))
                continue;
            KL_DEBUG << entry.text;
            if (entry.bit != 0x200) {
                outcome.error = entry.error;
                return true;
            }
            const quint64 restoreID = readUnsigned(reader, QStringLiteral("restoreid"));
            const quint64 logOffset = readUnsigned(reader, QStringLiteral("logoffset"));
            const quint64 lastLog = readUnsigned(reader, QStringLiteral("lastlog"));
            KL_DEBUG << requestRestoreID << restoreID;
            KL_DEBUG << lastLog << ":" << logOffset;
            if (restoreID == 0) {
                outcome.error = AProtocol::eDisabledToRestore;
                return true;
            }
            outcome.kind = TOutcome::eRestore;
            outcome.restoreID = restoreID;
            outcome.logNumber = lastLog;
            outcome.logPosition = logOffset;
            return true;
        }
        // Only bits the client does not know: a refusal all the same.
        KL_CRITICAL << "Unknown status:" << status;
        outcome.error = AProtocol::eUnknownError;
        return true;
    }

    const QString errorText = reader.getTagValue(QStringLiteral("errorcode"));
    int errorCode = errorText.toInt(&ok);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        errorCode = 0;
    }
    switch (errorCode) {
    case -5:
        KL_CRITICAL << "Server-Panic alle Mann von Bord!!!";
        outcome.error = AProtocol::eServerPanic;
        break;
    case -4:
        KL_CRITICAL << "S3 Access failed!!!";
        outcome.error = AProtocol::eS3AccessFailed;
        break;
    case -3:
    case -2:
        KL_CRITICAL << "eExpectationFailed";
        outcome.error = AProtocol::eExpectationFailed;
        break;
    default:
        // -1 included: the request failed, whatever the code says.
        outcome.error = AProtocol::eUnknownError;
        break;
    }
    return true;
}
