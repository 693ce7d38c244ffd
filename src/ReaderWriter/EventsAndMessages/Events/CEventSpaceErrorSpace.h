#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsSpace.h"

// An error state of a space for the user and the history; area, code and parameter
// are the type, name and value of the space meta row kept for it.
class CEventSpaceErrorSpace : public CEventsSpace
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventSpaceErrorSpace)

    explicit CEventSpaceErrorSpace(QObject* parent = nullptr)
        : CEventsSpace(parent)
    {
    }

    QString getMessage() const { return m_Message; }
    void setMessage(const QString& message) { m_Message = message; }
    QString getErrorArea() const { return m_ErrorArea; }
    void setErrorArea(const QString& errorArea) { m_ErrorArea = errorArea; }
    QString getErrorCode() const { return m_ErrorCode; }
    void setErrorCode(const QString& errorCode) { m_ErrorCode = errorCode; }
    QString getErrorParameter() const { return m_ErrorParameter; }
    void setErrorParameter(const QString& errorParameter) { m_ErrorParameter = errorParameter; }
    bool getErrorFlag() const { return m_ErrorFlag; }
    void setErrorFlag(bool errorFlag) { m_ErrorFlag = errorFlag; }

protected:
    CEventSpaceErrorSpace(const CEventSpaceErrorSpace& other) = default;
    KL_EVENT_FIELDS

    QString m_Message = QStringLiteral("");
    QString m_ErrorArea = QStringLiteral("");
    QString m_ErrorCode = QStringLiteral("");
    QString m_ErrorParameter = QStringLiteral("");
    bool m_ErrorFlag = false;
};
