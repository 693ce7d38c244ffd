#include <QtTest>

#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"

// The frame of a KL2 server log, pinned by bytes written out by hand from the
// layout: start marker, checksum, size, 32-byte name, payload, end marker.
class tst_CKL2MessageFrame : public QObject
{
    Q_OBJECT

private:
    static QByteArray name() { return QByteArrayLiteral("0123456789ABCDEF0123456789ABCDEM"); }

    static QByteArray goldenFrame()
    {
        return QByteArray::fromHex("FA01AB02"                                                          // start
                                   "2F4D"                                                              // checksum
                                   "10000000"                                                          // size 16
                                   "303132333435363738394142434445463031323334353637383941424344454D"  // name
                                   "6162636465666768696A6B6C6D6E6F70"                                  // payload
                                   "FA02CDFE");                                                        // end
    }

private slots:
    void checksumKeepsTheSignOfTheShiftedHighBits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("running");
        QTest::addColumn<quint16>("checksum");
        // The unsigned hash would give 0xA8A9 for the first row.
        QTest::newRow("sixteen letters") << QByteArray("abcdefghijklmnop") << 0xF9978CC0u << quint16(0x7557);
        QTest::newRow("abc") << QByteArray("abc") << 0x6783u << quint16(0x6783);
        QTest::newRow("empty") << QByteArray() << 0u << quint16(0);
    }

    void checksumKeepsTheSignOfTheShiftedHighBits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, running);
        QFETCH(quint16, checksum);
        const quint32 h = CKL2MessageFrame::updateChecksum(0, bytes, 0, bytes.size());
        QCOMPARE(h, running);
        QCOMPARE(CKL2MessageFrame::finishChecksum(h), checksum);
    }

    void bytesBeyondTheDataCountAsZero()
    {
        QCOMPARE(CKL2MessageFrame::updateChecksum(0, "ab", 0, 5), CKL2MessageFrame::updateChecksum(0, QByteArray("ab\0\0\0", 5), 0, 5));
        // A name field shorter than 32 bytes is filled with zeros.
        QCOMPARE(CKL2MessageFrame::checksum("ABC", "xyz"), quint16(0x1D4F));
    }

    void frameIsWrittenByteForByte()
    {
        QCOMPARE(CKL2MessageFrame::build(name(), "abcdefghijklmnop").toHex(), goldenFrame().toHex());
        QCOMPARE(CKL2MessageFrame::build(name(), QByteArray()).toHex(),
                 QByteArray::fromHex("FA01AB02" "01F9" "00000000"
                                      "303132333435363738394142434445463031323334353637383941424344454D" "FA02CDFE")
                     .toHex());
    }

    void framesAreTakenFromTheFrontOfTheData()
    {
        QByteArray data = goldenFrame() + "rest";
        const CKL2MessageFrame::TFields frame = CKL2MessageFrame::take(data);
        QVERIFY(CKL2MessageFrame::hasValidMarkers(frame));
        QCOMPARE(frame.size, 16u);
        QCOMPARE(frame.storedChecksum, quint16(0x4D2F));
        QCOMPARE(frame.id, name());
        QCOMPARE(frame.payload, QByteArray("abcdefghijklmnop"));
        QCOMPARE(data, QByteArray("rest"));
        QCOMPARE(CKL2MessageFrame::idText(QByteArray("ABCM\0\0\0", 7)), QStringLiteral("ABCM"));
    }

    void shortDataGivesShortFields()
    {
        QByteArray data = goldenFrame().left(20);
        const CKL2MessageFrame::TFields frame = CKL2MessageFrame::take(data);
        QCOMPARE(frame.id.size(), 10);
        QVERIFY(frame.payload.isEmpty());
        QVERIFY(!CKL2MessageFrame::hasValidMarkers(frame));
        QVERIFY(data.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CKL2MessageFrame)
#include "tst_CKL2MessageFrame.moc"
