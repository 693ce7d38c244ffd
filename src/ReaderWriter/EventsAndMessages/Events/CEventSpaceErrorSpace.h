#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsSpace.h"

// An error state of a space for the user and the history; area, code and parameter
// are the type, name and value of the space meta row kept for it.
class CEventSpaceErrorSpace : public CEventsSpace
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 27;
    static constexpr int kVersion = 1001;

    explicit CEventSpaceErrorSpace(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventSpaceErrorSpace* clone() const override;

    QString getMessage() const;
    void setMessage(const QString& message);
    QString getErrorArea() const;
    void setErrorArea(const QString& errorArea);
    QString getErrorCode() const;
    void setErrorCode(const QString& errorCode);
    QString getErrorParameter() const;
    void setErrorParameter(const QString& errorParameter);
    bool getErrorFlag() const;
    void setErrorFlag(bool errorFlag);

protected:
    CEventSpaceErrorSpace(const CEventSpaceErrorSpace& other);

    QString m_Message = QStringLiteral("");
    QString m_ErrorArea = QStringLiteral("");
    QString m_ErrorCode = QStringLiteral("");
    QString m_ErrorParameter = QStringLiteral("");
    bool m_ErrorFlag = false;
};
