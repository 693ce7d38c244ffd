#include <QtTest>

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/CBlob.h"

// The blob transfer object: blocks handed out through the read-ahead buffer
// with a running MD5, rollback, resuming digests, appending downloads.
class tst_CBlob : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Folder;

    QString writeRandomFile(const QString& name, qint64 size)
    {
        QByteArray content(int(size), '\0');
        QRandomGenerator generator(42);
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(generator.bounded(256));
        const QString path = m_Folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    static QByteArray fileContent(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    static QByteArray md5(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5); }

private slots:
    void blocksRebuildTheFileAndItsDigest_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("block");
        QTest::newRow("5 MiB in 1 MiB blocks") << qint64(5 * 1048576) << qint64(1048576);
        QTest::newRow("5 MiB + 17 B in 1 MiB blocks") << qint64(5 * 1048576 + 17) << qint64(1048576);
        QTest::newRow("blocks not dividing the read-ahead") << qint64(3 * 1048576 + 5) << qint64(256000);
        QTest::newRow("one short block") << qint64(1000) << qint64(256000);
    }

    void blocksRebuildTheFileAndItsDigest()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, block);
        const QString path = writeRandomFile(QStringLiteral("blob"), size);
        CBlob blob;
        QVERIFY(blob.init(0, path, size));
        QByteArray all;
        int blocks = 0;
        while (!blob.isAtEnd()) {
            QByteArray out;
            blob.getBuffer(block, out);
            QVERIFY(out.size() <= block);
            QVERIFY(!out.isEmpty());
            all += out;
            QCOMPARE(blob.getPosition(), qint64(all.size()));
            ++blocks;
        }
        QCOMPARE(blocks, int((size + block - 1) / block));
        QCOMPARE(all, fileContent(path));
        QCOMPARE(blob.getHash(), md5(all));
        QByteArray after;
        blob.getBuffer(block, after);
        QVERIFY(after.isEmpty());
    }

    void rollbackHandsOutTheSameBlockAgain()
    {
        const qint64 size = 5 * 1048576 + 17;
        const QString path = writeRandomFile(QStringLiteral("rollback"), size);
        CBlob blob;
        blob.init(0, path, size);
        QByteArray before;
        for (int i = 0; i < 3; ++i) {
            QByteArray out;
            blob.getBuffer(1048576, out);
            before += out;
        }
        QByteArray third = before.right(1048576);
        blob.rollback();
        QCOMPARE(blob.getPosition(), qint64(2 * 1048576));
        QByteArray again;
        blob.getBuffer(1048576, again);
        QCOMPARE(again, third);
        QByteArray rest;
        while (!blob.isAtEnd()) {
            QByteArray out;
            blob.getBuffer(1048576, out);
            rest += out;
        }
        QCOMPARE(blob.getHash(), md5(fileContent(path)));
    }

    void resumedUploadContinuesTheWholeDigest()
    {
        const qint64 size = 4 * 1048576 + 3;
        const QString path = writeRandomFile(QStringLiteral("resume"), size);
        const QByteArray content = fileContent(path);
        CBlob blob;
        QVERIFY(blob.init(3 * 1048576, path, size));
        blob.initHash();
        QCOMPARE(blob.getHash(), md5(content.left(3 * 1048576)));
        blob.initHash();
        QByteArray rest;
        while (!blob.isAtEnd()) {
            QByteArray out;
            blob.getBuffer(256000, out);
            rest += out;
        }
        QCOMPARE(rest, content.mid(3 * 1048576));
        QCOMPARE(blob.getHash(), md5(content));
    }

    void initRefusesAFolderOnly()
    {
        CBlob blob;
        QVERIFY(!blob.init(0, m_Folder.path(), 0));
        QVERIFY(blob.init(0, m_Folder.filePath(QStringLiteral("not/yet/there")), 10));
    }

    void downloadsAppendAndCheckTheirSize()
    {
        const QString path = m_Folder.filePath(QStringLiteral("new/folder/download"));
        CBlob blob;
        blob.init(0, path, 6);
        QVERIFY(blob.addToBuffer("abc"));
        QVERIFY(blob.flush());
        QVERIFY(blob.addToBuffer("def"));
        QVERIFY(blob.flush());
        QCOMPARE(blob.getPosition(), qint64(6));
        QCOMPARE(fileContent(path), QByteArray("abcdef"));
        bool restart = true;
        QVERIFY(blob.isComplete(restart));
        QVERIFY(!restart);
        blob.setSize(4);
        QVERIFY(!blob.isComplete(restart));
        QVERIFY(restart);
        QCOMPARE(blob.getPosition(), qint64(0));
        QVERIFY(blob.removeOnSource());
        QVERIFY(!QFile::exists(path));
        QVERIFY(blob.removeOnSource());
    }

    void uploadSourceIsOpenedForReadingOnly()
    {
        const QString path = writeRandomFile(QStringLiteral("readonly"), 100);
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        CBlob blob;
        blob.init(0, path, 100);
        const QSharedPointer<QIODevice> source = blob.getSource();
        QVERIFY(source);
        QCOMPARE(source->readAll().size(), 100);

        CMessageCapture capture;
        const QString missing = m_Folder.filePath(QStringLiteral("missing"));
        blob.init(0, missing, 0);
        QSignalSpy failed(&blob, &ATransferObject::doErrorReadingSource);
        QVERIFY(!blob.getSource());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!QFile::exists(missing));
        QVERIFY(capture.contains(QStringLiteral("Could not open ")));
    }

    void anUnreadableSourceIsReported()
    {
        CBlob blob;
        blob.init(0, m_Folder.filePath(QStringLiteral("gone")), 10);
        QSignalSpy failed(&blob, &ATransferObject::doErrorReadingSource);
        QByteArray out("x");
        blob.getBuffer(4, out);
        QVERIFY(out.isEmpty());
        QCOMPARE(failed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CBlob)
#include "tst_CBlob.moc"
