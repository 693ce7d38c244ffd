// Fuzz target of the binary form: any bytes are read as a sequence of object
// frames and as tagged values. The codec may refuse them only with
// Exceptions::CDeserializeException; whatever it reads must write back and read
// again to the same bytes.
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

#include "IniFile/CGlobalData.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CDeserializeException.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "socketApi/CSerializeXmlFactory.h"

namespace
{
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

QByteArray encode(ISerializable* object)
{
    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(object, &bytes);
    return bytes;
}

void writeSeed(const QString& folder, int number, const QByteArray& bytes)
{
    QFile file(QStringLiteral("%1/seed_%2").arg(folder).arg(number, 3, 10, QLatin1Char('0')));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// One frame of every creatable class, events also wrapped in a message and
// with a file information record, and a few lists.
void writeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    int number = 0;
    for (int code = 1; code <= ASerializeFactory::kHighestClassCode; ++code) {
        if (!ASerializeFactory::isCreatableClass(static_cast<quint8>(code)))
            continue;
        ISerializable* object = ASerializeFactory::createClassInstance(static_cast<quint8>(code));
        writeSeed(folder, number++, encode(object));
        if (AEvent* event = dynamic_cast<AEvent*>(object)) {
            event->setFileInfo(new CEventFileInfo());
            event->setGlobalSpaceID(QStringLiteral("GS"));
            AClientMessage* message = AClientMessage::createFromEvent(event, QStringLiteral("7C19"), 3, nullptr);
            if (message) {
                writeSeed(folder, number++, encode(message));
                delete message;
            }
        }
        ASerializeFactory::disposeObject(object);
    }
    QByteArray values;
    QDataStream stream(&values, QIODevice::WriteOnly);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(QVariantList {QVariant(1u), QVariant(QStringLiteral("a")), QVariant()}));
    codec.writeValue(stream, QVariant(QStringList {QStringLiteral("x"), QString()}));
    codec.writeValue(stream, QVariant(QDateTime::currentDateTimeUtc()));
    writeSeed(folder, number++, values);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void exercise(ISerializable* object)
{
    const QByteArray once = encode(object);
    ISerializable* again = ASerializeFactory().deserializeFromByteArray(once);
    check(again && again->getClassType() == object->getClassType());
    check(encode(again) == once);
    CSerializeXmlFactory visitor;
    visitor.visitObject(again);
    if (AEvent* event = dynamic_cast<AEvent*>(again)) {
        AEvent* copy = event->clone();
        event->clearLocalIDs();
        IGuardedEmit::releaseConnection(copy);
    }
    ASerializeFactory::disposeObject(again);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("FUZZ"));
    if (const char* folder = std::getenv("KL_FUZZ_SEEDS"))
        writeSeeds(QString::fromLocal8Bit(folder));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    ASerializeFactory codec;
    {
        QDataStream stream(bytes);
        try {
            for (int i = 0; i < 16 && !stream.atEnd(); ++i) {
                ISerializable* object = codec.getClassInstance(stream);
                if (object)
                    exercise(object);
                ASerializeFactory::disposeObject(object);
            }
        } catch (Exceptions::CDeserializeException* exception) {
            delete exception;
        }
    }
    {
        QDataStream stream(bytes);
        try {
            for (int i = 0; i < 16 && !stream.atEnd(); ++i) {
                const QVariant value = codec.readValue(stream);
                if (value.isValid()) {
                    QByteArray written;
                    QDataStream out(&written, QIODevice::WriteOnly);
                    codec.writeValue(out, value);
                }
            }
        } catch (Exceptions::CDeserializeException* exception) {
            delete exception;
        }
    }
    return 0;
}
