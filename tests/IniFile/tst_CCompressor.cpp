#include <QtTest>

#include "CMessageCapture.h"
#include "CToolProcess.h"
#include "IniFile/CCompressor.h"
#include "IniFile/CGlobalData.h"

namespace
{
CCompressionSettings settingsWithLevel(int level)
{
    return CCompressionSettings(CCompressionSettings::kStandardSize, level, QStringLiteral("/tmp/compFilters.txt"));
}

// python's zlib restores the stream after the 4-byte length prefix.
QByteArray pythonInflate(const QByteArray& compressed)
{
    const CToolProcess::TResult result = CToolProcess::pythonCode(QStringLiteral("import sys,zlib; d=sys.stdin.buffer.read(); "
                                              "sys.stdout.buffer.write(zlib.decompress(d[4:]))"), {}, compressed);
    return result.ok ? result.output : QByteArray("python failed");
}
} // namespace

class tst_CCompressor : public QObject
{
    Q_OBJECT

private slots:
    void standardSettings()
    {
        const CCompressionSettings settings = CCompressionSettings::standardSettings();
        QCOMPARE(settings.getSize(), qint64(5242880));
        QCOMPARE(settings.getCompressionLevel(), 1);
        QCOMPARE(settings.getFilterFile(), CGlobalData::instance()->getCompressionFilterFile(true));
        QVERIFY(settings.getFilterFile().endsWith(QStringLiteral("/compFilters.txt")));
    }

    void roundTripReadableByZlib()
    {
        const CCompressor compressor(settingsWithLevel(1));
        QByteArray out;
        QVERIFY(compressor.compress(QByteArray("abc"), out));
        QCOMPARE(out.left(4).toHex(), QByteArray("00000003"));
        QCOMPARE(pythonInflate(out), QByteArray("abc"));
        QByteArray back;
        QVERIFY(compressor.decompress(out, back));
        QCOMPARE(back, QByteArray("abc"));
    }

    void emptyInputsLeaveOutAlone()
    {
        const CCompressor compressor(settingsWithLevel(1));
        CMessageCapture capture;
        QByteArray out("previous");
        QVERIFY(!compressor.compress(QByteArray(), out));
        QCOMPARE(out, QByteArray("previous"));
        QVERIFY(!compressor.decompress(QByteArray(), out));
        QCOMPARE(out, QByteArray("previous"));
        QVERIFY(capture.contains(QStringLiteral("no data to compress ...")));
        QVERIFY(capture.contains(QStringLiteral("no data to decompress ...")));
    }

    void foreignDataDoesNotRestore_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("random bytes") << QByteArray::fromHex("8f1c22d34e5a6b7c8d9eafb0c1d2e3f4");
        QTest::newRow("compressed empty array") << qCompress(QByteArray());
        QTest::newRow("too short") << QByteArray("ab");
    }

    void foreignDataDoesNotRestore()
    {
        QFETCH(QByteArray, input);
        const CCompressor compressor(settingsWithLevel(1));
        CMessageCapture capture;
        QByteArray out("previous");
        QVERIFY(!compressor.decompress(input, out));
        QVERIFY(out.isEmpty());
    }

    // qCompress's bytes and qUncompress's result, also into a buffer that
    // held a longer result before.
    void sameBytesAsQt_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("level");
        QByteArray text;
        for (int i = 0; i < 20000; ++i)
            text += QByteArray::number(i * 7919 % 1000) + ' ';
        QByteArray noise(1 << 20, Qt::Uninitialized);
        quint32 x = 99;
        for (char& c : noise) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        const QByteArray chunk = (text + noise).repeated(4).left(4 * 1024 * 1024);
        QTest::newRow("3 bytes") << QByteArray("abc") << 1;
        QTest::newRow("text, level 1") << text << 1;
        QTest::newRow("text, level 9") << text << 9;
        QTest::newRow("text, zlib default") << text << -1;
        QTest::newRow("text, stored") << text << 0;
        QTest::newRow("text, level out of range") << text << 12;
        QTest::newRow("noise") << noise << 1;
        QTest::newRow("4 MiB chunk") << chunk << 1;
    }

    void sameBytesAsQt()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, level);
        const CCompressor compressor(settingsWithLevel(level));
        QByteArray out(input.size() * 2 + 100, 'z');
        QVERIFY(compressor.compress(input, out));
        QVERIFY(out == qCompress(input, level));
        QByteArray back(input.size() + 100, 'z');
        QVERIFY(compressor.decompress(out, back));
        QVERIFY(back == input);
    }

    // As qUncompress: the length prefix is a first guess of the size only.
    void lengthPrefixIsAGuess_data()
    {
        QTest::addColumn<quint32>("prefix");
        QTest::newRow("too small") << quint32(10);
        QTest::newRow("zero") << quint32(0);
        QTest::newRow("too large") << quint32(1000000);
    }

    void lengthPrefixIsAGuess()
    {
        QFETCH(quint32, prefix);
        const QByteArray data = QByteArray("restored in full ").repeated(500);
        QByteArray compressed = qCompress(data, 1);
        qToBigEndian<quint32>(prefix, compressed.data());
        const CCompressor compressor(settingsWithLevel(1));
        QByteArray out;
        QVERIFY(compressor.decompress(compressed, out));
        QCOMPARE(out, data);
        QCOMPARE(out, qUncompress(compressed));
    }

    // The prefix comes from whoever wrote the record: what it states may
    // decide neither an allocation nor a result beyond the restore limit.
    void statedLengthDecidesNoAllocation_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<quint32>("prefix");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("restored");
        const QByteArray text = QByteArray("restored in full ").repeated(300);
        const QByteArray abc = qCompress(QByteArray("abc"), 1).mid(4);
        const QByteArray textStream = qCompress(text, 1).mid(4);
        const qint64 standard = CCompressor::kDefaultMaxRestoredSize;
        QTest::newRow("a 27-byte record stating 605 MB")
            << QByteArray() << QByteArray::fromHex("789c2b4a4dcc49acd4cd4f2b56c8cc53484bcdc9c9acf2") << quint32(605000000)
            << standard << false;
        QTest::newRow("3 bytes stating 200 MB") << QByteArray("abc") << abc << quint32(200000000) << standard << true;
        QTest::newRow("3 bytes stating more than the limit")
            << QByteArray() << abc << quint32(standard + 1) << standard << false;
        QTest::newRow("stating the limit") << text << textStream << quint32(text.size()) << qint64(text.size()) << true;
        QTest::newRow("stating one byte beyond the limit")
            << QByteArray() << textStream << quint32(text.size()) << qint64(text.size() - 1) << false;
        QTest::newRow("stating less, restoring beyond the limit")
            << QByteArray() << textStream << quint32(10) << qint64(text.size() - 1) << false;
        QTest::newRow("stating less, restoring up to the limit")
            << text << textStream << quint32(10) << qint64(text.size()) << true;
    }

    void statedLengthDecidesNoAllocation()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, stream);
        QFETCH(quint32, prefix);
        QFETCH(qint64, limit);
        QFETCH(bool, restored);
        QByteArray record(4, '\0');
        qToBigEndian<quint32>(prefix, record.data());
        record += stream;
        CCompressor compressor(settingsWithLevel(1));
        if (limit != CCompressor::kDefaultMaxRestoredSize)
            compressor.setMaxRestoredSize(limit);
        QCOMPARE(compressor.getMaxRestoredSize(), limit);
        CMessageCapture capture;
        QByteArray out;
        QCOMPARE(compressor.decompress(record, out), restored);
        QCOMPARE(out, data);
        if (!restored)
            QVERIFY(capture.contains(QStringLiteral("compressed data is corrupted ...")));
        // The buffer kept for the next record is sized by the stream, not by its prefix.
        QVERIFY2(out.capacity() <= qMax(4 * data.size(), 1032 * stream.size()), QByteArray::number(out.capacity()));
    }

    void levelChangeTakesEffect()
    {
        QByteArray text;
        for (int i = 0; i < 2000; ++i)
            text += QByteArray::number(i * 7919 % 1000) + ' ';
        CCompressor compressor(settingsWithLevel(1));
        QByteArray level1, level9;
        QVERIFY(compressor.compress(text, level1));
        QVERIFY(compressor.setCompressionSettings(settingsWithLevel(9)));
        QCOMPARE(compressor.getCompressionSettings().getCompressionLevel(), 9);
        QVERIFY(compressor.compress(text, level9));
        QCOMPARE(level1, qCompress(text, 1));
        QCOMPARE(level9, qCompress(text, 9));
        QVERIFY(level9 != level1);
    }
};

QTEST_GUILESS_MAIN(tst_CCompressor)
#include "tst_CCompressor.moc"
