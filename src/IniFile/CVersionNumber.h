#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

// A client or database version: major, minor and build. 0.0.0 counts as no version.
class CVersionNumber
{
public:
    CVersionNumber() = default;
    CVersionNumber(quint32 major, quint32 minor, quint32 build);

    quint32 getMajor() const { return m_Major; }
    quint32 getMinor() const { return m_Minor; }
    quint32 getBuild() const { return m_Build; }
    bool isNull() const { return m_Major == 0 && m_Minor == 0 && m_Build == 0; }

    // "3.1.052": build padded to three digits; the null text for 0.0.0.
    QString toString(QChar separator = QLatin1Char('.')) const;
    // Parses exactly three numbers; a malformed text is reported and leaves the
    // parts it did not reach unchanged.
    void setVersion(const QString& text, QChar separator = QLatin1Char('.'));
    static CVersionNumber fromString(const QString& text, QChar separator = QLatin1Char('.'));

    // The version on the first line of a file; false for a missing file or 0.0.0.
    bool readFromFile(const QString& path, QChar separator = QLatin1Char('.'));
    bool writeToFile(const QString& path, QChar separator = QLatin1Char('.')) const;

    bool operator<(const CVersionNumber& rhs) const;
    bool operator==(const CVersionNumber& rhs) const;
    bool operator!=(const CVersionNumber& rhs) const { return !(*this == rhs); }
    bool operator>(const CVersionNumber& rhs) const { return rhs < *this; }
    bool operator<=(const CVersionNumber& rhs) const { return !(rhs < *this); }
    bool operator>=(const CVersionNumber& rhs) const { return !(*this < rhs); }

private:
    quint32 m_Major = 0;
    quint32 m_Minor = 0;
    quint32 m_Build = 0;
};
