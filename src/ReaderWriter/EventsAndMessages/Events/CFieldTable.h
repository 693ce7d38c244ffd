#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <initializer_list>
#include <variant>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"
#include "socketApi/CSerializeXmlFactory.h"

// The fields of one class level of the binary form, in stream order, each with
// the tag it is written under (given by its type), its XML name and kind, and the
// stream version that added it. A table replaces a writer, a reader and an XML
// hand-over written out field by field; the owner (an event, a file information
// record) walks it.
template <class TOwner>
class CFieldTable
{
public:
    // One field. Its member pointer names the field in the owner's most derived
    // class; the table holds it as a member of TOwner, which the field's class
    // derives from, and applies it only to objects of that class.
    class TField
    {
    public:
        template <class TClass, class TValue>
        TField(TValue TClass::*member, const char* xmlName = nullptr,
               int xmlKind = CSerializeXmlFactory::ePlainValue)
            : m_Member(static_cast<TValue TOwner::*>(member))
            , m_XmlName(xmlName)
            , m_XmlKind(xmlKind)
        {
        }

        // Read only from this stream version on; an older stream keeps the default.
        TField& since(quint32 streamVersion)
        {
            m_SinceVersion = streamVersion;
            return *this;
        }
        // A signed value that is taken back in its unsigned form (the rights bits).
        TField& readUnsigned()
        {
            m_ReadUnsigned = true;
            return *this;
        }
        // The second context text of the XML hand-over (the file of a version id).
        template <class TClass>
        TField& withSecondText(QString TClass::*text)
        {
            m_SecondText = static_cast<QString TOwner::*>(text);
            return *this;
        }

    private:
        friend class CFieldTable;
        using TMember = std::variant<bool TOwner::*, quint8 TOwner::*, qint32 TOwner::*, quint32 TOwner::*,
                                     qint64 TOwner::*, QString TOwner::*, QByteArray TOwner::*, QDateTime TOwner::*,
                                     QStringList TOwner::*, QList<quint32> TOwner::*>;
        TMember m_Member;
        const char* m_XmlName;
        int m_XmlKind;
        QString TOwner::*m_SecondText = nullptr;
        quint32 m_SinceVersion = 0;
        bool m_ReadUnsigned = false;
    };

    CFieldTable(std::initializer_list<TField> fields)
        : m_Fields(fields)
    {
        for (const TField& field : m_Fields)
            m_NewestVersion = qMax(m_NewestVersion, field.m_SinceVersion);
    }

    bool isEmpty() const { return m_Fields.isEmpty(); }
    // The stream version that added the newest field (0 when all are as old as the class).
    quint32 newestVersion() const { return m_NewestVersion; }

    void write(QDataStream& stream, const TOwner& owner) const
    {
        ASerializeFactory codec;
        for (const TField& field : m_Fields)
            codec.writeValue(stream, valueOf(owner, field));
    }

    // Reads the fields the stream version carries; later ones keep their values.
    void read(QDataStream& stream, TOwner& owner, quint32 streamVersion) const
    {
        ASerializeFactory codec;
        for (const TField& field : m_Fields) {
            if (streamVersion < field.m_SinceVersion)
                continue;
            const QVariant value = codec.readValue(stream);
            std::visit([&](auto member) { assign(owner.*member, value, field.m_ReadUnsigned); }, field.m_Member);
        }
    }

    // Hands the named fields to the visitor; a global id goes with the global
    // space id, which the visitor needs to complete it.
    void handOver(CSerializeXmlFactory* visitor, const TOwner& owner, const QString& globalSpaceID) const
    {
        for (const TField& field : m_Fields) {
            if (!field.m_XmlName)
                continue;
            const QString second = field.m_SecondText ? owner.*field.m_SecondText : QString();
            visitor->writeValue(QString::fromLatin1(field.m_XmlName), valueOf(owner, field), field.m_XmlKind,
                                needsSpaceText(field.m_XmlKind) ? globalSpaceID : QString(), second);
        }
    }

private:
    static bool needsSpaceText(int kind)
    {
        switch (kind) {
        case CSerializeXmlFactory::eGlobalFileID:
        case CSerializeXmlFactory::eGlobalVersionID:
        case CSerializeXmlFactory::eGlobalParentID:
            return true;
        default:
            return false;
        }
    }

    static QVariant valueOf(const TOwner& owner, const TField& field)
    {
        return std::visit([&owner](auto member) { return toVariant(owner.*member); }, field.m_Member);
    }

    static QVariant toVariant(bool value) { return QVariant(value); }
    // A byte field travels as an int value.
    static QVariant toVariant(quint8 value) { return QVariant(static_cast<int>(value)); }
    static QVariant toVariant(qint32 value) { return QVariant(static_cast<int>(value)); }
    static QVariant toVariant(quint32 value) { return QVariant(static_cast<uint>(value)); }
    static QVariant toVariant(qint64 value) { return QVariant(static_cast<qlonglong>(value)); }
    static QVariant toVariant(const QString& value) { return QVariant(value); }
    static QVariant toVariant(const QByteArray& value) { return QVariant(value); }
    static QVariant toVariant(const QDateTime& value) { return QVariant(value); }
    static QVariant toVariant(const QStringList& value) { return QVariant(value); }
    static QVariant toVariant(const QList<quint32>& value) { return CIdList::toVariant(value); }

    static void assign(bool& field, const QVariant& value, bool) { field = value.toBool(); }
    static void assign(quint8& field, const QVariant& value, bool)
    {
        field = static_cast<quint8>(value.toUInt() & 0xFF);
    }
    static void assign(qint32& field, const QVariant& value, bool readUnsigned)
    {
        field = readUnsigned ? static_cast<qint32>(value.toUInt()) : value.toInt();
    }
    static void assign(quint32& field, const QVariant& value, bool) { field = value.toUInt(); }
    static void assign(qint64& field, const QVariant& value, bool) { field = value.toLongLong(); }
    static void assign(QString& field, const QVariant& value, bool) { field = value.toString(); }
    static void assign(QByteArray& field, const QVariant& value, bool) { field = value.toByteArray(); }
    static void assign(QDateTime& field, const QVariant& value, bool) { field = value.toDateTime(); }
    static void assign(QStringList& field, const QVariant& value, bool) { field = value.toStringList(); }
    static void assign(QList<quint32>& field, const QVariant& value, bool) { field = CIdList::fromVariant(value); }

    QVector<TField> m_Fields;
    quint32 m_NewestVersion = 0;
};
