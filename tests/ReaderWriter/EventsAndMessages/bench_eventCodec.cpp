#include <QtTest>

#include "CBenchSize.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"

// Prints how many events the codec writes and reads per second; asserts nothing
// about timing.
class bench_eventCodec : public QObject
{
    Q_OBJECT

private:
    static CEventVersionCreated* sampleEvent(int i)
    {
        CEventVersionCreated* event = new CEventVersionCreated();
        CEventFileInfo* info = new CEventFileInfo();
        info->setFilePath(QStringLiteral("/projects/report/"));
        info->setFileName(QStringLiteral("chapter-%1.odt").arg(i));
        info->setFileSize(120000 + i);
        info->setFileTimeStamp(QDateTime::currentDateTimeUtc());
        info->setArchiveSizeInBytes(64000 + i);
        info->setFingerPrintMD5(QByteArray(16, static_cast<char>(i)));
        event->setFileInfo(info);
        event->setSpaceID(3);
        event->setGlobalSpaceID(QStringLiteral("5F0C1E2D3A4B5C6D7E8F901A2B3C4D5"));
        event->setFileId(QStringLiteral("18C2A0F1E3B4A5D6C7_%1").arg(i));
        event->setFileGlobalID(QStringLiteral("18C2A0F1E3B4A5D6C7_1"));
        event->setPrevVersionId(QStringLiteral("18C2A0F1E3B4A5D6C7_%1").arg(i - 1));
        return event;
    }

private slots:
    void eventsPerSecond()
    {
        const int count = int(CBenchSize::pick(100000, 2000));
        QVector<AEvent*> events;
        events.reserve(count);
        for (int i = 0; i < count; ++i)
            events << sampleEvent(i);

        QElapsedTimer timer;
        timer.start();
        QVector<QByteArray> encoded;
        encoded.reserve(count);
        ASerializeFactory codec;
        for (AEvent* event : events) {
            QByteArray bytes;
            codec.serializeToByteArray(event, &bytes);
            encoded << bytes;
        }
        const qint64 encodeMs = qMax<qint64>(1, timer.restart());
        qint64 totalBytes = 0;
        for (const QByteArray& bytes : encoded) {
            ISerializable* object = codec.deserializeFromByteArray(bytes);
            totalBytes += bytes.size();
            ASerializeFactory::disposeObject(object);
        }
        const qint64 decodeMs = qMax<qint64>(1, timer.elapsed());
        qInfo("events encoded per second: %lld (%d events, %lld bytes each on average)", count * 1000LL / encodeMs,
              count, totalBytes / count);
        qInfo("events decoded per second: %lld", count * 1000LL / decodeMs);
        for (AEvent* event : events)
            IGuardedEmit::releaseConnection(event);
    }

    void messagesPerSecond()
    {
        const int count = int(CBenchSize::pick(50000, 1000));
        QByteArray body;
        {
            QDataStream stream(&body, QIODevice::WriteOnly);
            ASerializeFactory codec;
            for (int i = 0; i < count; ++i) {
                AEvent* event = sampleEvent(i);
                AClientMessage* message = AClientMessage::createFromEvent(event, QStringLiteral("7C19"), i + 1, nullptr);
                codec.serializeToStream(stream, message);
                delete message;
                IGuardedEmit::releaseConnection(event);
            }
        }
        QElapsedTimer timer;
        timer.start();
        QDataStream stream(body);
        ASerializeFactory codec;
        int read = 0;
        while (!stream.atEnd()) {
            ASerializeFactory::disposeObject(codec.getClassInstance(stream));
            ++read;
        }
        const qint64 ms = qMax<qint64>(1, timer.elapsed());
        QCOMPARE(read, count);
        qInfo("client messages read from one body per second: %lld (%lld bytes)", count * 1000LL / ms,
              static_cast<qint64>(body.size()));
    }
};

QTEST_GUILESS_MAIN(bench_eventCodec)
#include "bench_eventCodec.moc"
