#include <QtTest>

#include <QCryptographicHash>

#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/CKL2Message.h"
#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"
#include "ReaderWriter/HostServerCom/CLogMessage.h"
#include "ReaderWriter/HostServerCom/CLogPart.h"

// The transfer objects of a space's log: the log part, the message with a
// text header, and the framed KL2 message.
class tst_CLogTransferObjects : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Folder;

    static QByteArray id() { return QByteArrayLiteral("0123456789ABCDEF0123456789ABCDEM"); }

    static QByteArray fileContent(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private slots:
    void headerOfTheFirstReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("log");
        QTest::newRow("content") << QByteArray("1.0,OK,5;hello") << true << "" << "";
        QTest::newRow("wait for a slot") << QByteArray("1.0,FS,5;hello") << false << "wait" << "";
        QTest::newRow("two fields") << QByteArray("1.0,a;hello") << false << "damaged" << "Damaged Message!";
        QTest::newRow("four fields") << QByteArray("1.0,a,b,c;hello") << false << "damaged" << "Damaged Message!";
        QTest::newRow("another shape") << QByteArray("abc;hello") << false << "parse" << "Could not parse Header!";
    }

    void headerOfTheFirstReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QFETCH(QString, signal);
        QFETCH(QString, log);
        CMessageCapture capture;
        CLogMessage message;
        QVERIFY(message.init(0, m_Folder.filePath(QStringLiteral("message")), 0));
        QSignalSpy wait(&message, &ATransferObject::doWaitForSlot);
        QSignalSpy damaged(&message, &ATransferObject::doDamaged);
        QSignalSpy parse(&message, &ATransferObject::doParseError);
        QCOMPARE(message.addToBuffer(reply), accepted);
        QCOMPARE(wait.count(), signal == QLatin1String("wait") ? 1 : 0);
        QCOMPARE(damaged.count(), signal == QLatin1String("damaged") ? 1 : 0);
        QCOMPARE(parse.count(), signal == QLatin1String("parse") ? 1 : 0);
        if (!log.isEmpty())
            QVERIFY(capture.contains(log));
        if (accepted) {
            QCOMPARE(message.getSize(), qint64(5));
            QCOMPARE(message.getPosition(), qint64(reply.size()));
            QCOMPARE(message.getHeader(), QByteArray("1.0,OK,5"));
            bool restart = true;
            QVERIFY(message.isComplete(restart));
            QCOMPARE(fileContent(message.getFilePath()), QByteArray("hello"));
        }
    }

    void moreContentThanAnnouncedRestarts()
    {
        CLogMessage message;
        message.init(0, m_Folder.filePath(QStringLiteral("long")), 0);
        QVERIFY(message.addToBuffer("1.0,OK,5;hello"));
        message.setSize(3);
        bool restart = false;
        QVERIFY(!message.isComplete(restart));
        QVERIFY(restart);
        QCOMPARE(message.getPosition(), qint64(0));
    }

    void emptyLogPartIsNoMessage()
    {
        CMessageCapture capture;
        const QString path = m_Folder.filePath(QStringLiteral("empty"));
        QFile(path).open(QIODevice::WriteOnly);
        CLogPart part;
        part.init(0, path, 0);
        bool restart = true;
        QVERIFY(!part.isComplete(restart));
        QVERIFY(capture.contains(QStringLiteral("0-Message!")));
        QVERIFY(part.addToBuffer("abc"));
        QByteArray all;
        part.getBuffer(1, all);
        QCOMPARE(all, QByteArray("abc"));
        QVERIFY(part.flush());
        QVERIFY(part.isComplete(restart));
    }

    void aGoodFrameStoresItsPayloadOnly()
    {
        const QString path = m_Folder.filePath(QStringLiteral("frames/good"));
        CKL2Message message;
        QVERIFY(message.init(1000, path, 0));
        message.addToBuffer(CKL2MessageFrame::build(id(), "abcdefghijklmnop") + QByteArray(10, 'z'));
        bool restart = true;
        QVERIFY(message.isComplete(restart));
        QVERIFY(!restart);
        QCOMPARE(fileContent(path), QByteArray("abcdefghijklmnop"));
    }

    void aDamagedFrameIsAskedForAgain_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<char>("value");
        QTest::newRow("payload byte") << 45 << 'Z';
        QTest::newRow("end marker") << 59 << char(0x00);
        QTest::newRow("start marker") << 1 << char(0x02);
    }

    void aDamagedFrameIsAskedForAgain()
    {
        QFETCH(int, index);
        QFETCH(char, value);
        CMessageCapture capture;
        QByteArray frame = CKL2MessageFrame::build(id(), "abcdefghijklmnop");
        frame[index] = value;
        const QString path = m_Folder.filePath(QStringLiteral("frames/damaged-") + QString::fromLatin1(QTest::currentDataTag()));
        CKL2Message message;
        message.init(1000, path, 0);
        message.addToBuffer(frame);
        QCOMPARE(message.getPosition(), qint64(1000 + frame.size()));
        bool restart = false;
        QVERIFY(!message.isComplete(restart));
        QVERIFY(capture.contains(QStringLiteral("Damaged Message, wrong Checksum!")));
        // A retry asks for the same bytes again, not for those behind the frame.
        QVERIFY(restart);
        QCOMPARE(message.getPosition(), qint64(1000));
        QVERIFY(!QFile::exists(path));
        message.addToBuffer(CKL2MessageFrame::build(id(), "abcdefghijklmnop"));
        QVERIFY(message.isComplete(restart));
        QCOMPARE(fileContent(path), QByteArray("abcdefghijklmnop"));
    }

    void aFramedFileUploadsLikeABlob()
    {
        const QByteArray frame = CKL2MessageFrame::build(id(), QByteArray(1000, 'q'));
        const QString path = m_Folder.filePath(QStringLiteral("framed"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(frame);
        file.close();
        CKL2Message message;
        message.init(0, path, frame.size());
        QByteArray all;
        while (!message.isAtEnd()) {
            QByteArray out;
            message.getBuffer(300, out);
            all += out;
        }
        QCOMPARE(all, frame);
        QCOMPARE(message.getHash(), QCryptographicHash::hash(frame, QCryptographicHash::Md5));
        QCOMPARE(message.getKey(), 3);
        QVERIFY(!message.getCheckEachReply());
    }
};

QTEST_GUILESS_MAIN(tst_CLogTransferObjects)
#include "tst_CLogTransferObjects.moc"
