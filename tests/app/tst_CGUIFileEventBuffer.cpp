// The views' notices from the modules: refreshes of a path are merged until
// the next burst, which hands each on once; conflicts, name collisions and
// trash totals go on at once.

#include <QtTest>

#include "app/CGUIFileEventBuffer.h"

class tst_CGUIFileEventBuffer : public QObject
{
    Q_OBJECT

private slots:
    void refreshesMergeUntilTheBurst()
    {
        CGUIFileEventBuffer buffer;
        QSignalSpy refreshes(&buffer, &CGUIFileEventBuffer::doRefreshForModel);
        QSignalSpy versions(&buffer, &CGUIFileEventBuffer::doRefreshForVersionModel);
        QSignalSpy finished(&buffer, &CGUIFileEventBuffer::doUpdateFinished);
        for (int i = 0; i < 3; ++i) {
            buffer.onRefreshDBPathInfo(1, QStringLiteral("/docs/"));
            buffer.onUpdateVersionsByPath(1, QStringLiteral("/docs/a.txt"));
        }
        buffer.onRefreshDBPathInfo(2, QStringLiteral("/docs/"));
        QCOMPARE(refreshes.size(), 0);
        QCOMPARE(buffer.pendingRefreshCount(), 3);

        buffer.onProceedeUpdate();
        QCOMPARE(refreshes.size(), 2);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(buffer.pendingRefreshCount(), 0);
        buffer.onProceedeUpdate();
        QCOMPARE(refreshes.size(), 2);
    }

    void urgentNoticesGoOnAtOnce()
    {
        CGUIFileEventBuffer buffer;
        QSignalSpy conflicts(&buffer, &CGUIFileEventBuffer::doConflictDetected);
        QSignalSpy collisions(&buffer, &CGUIFileEventBuffer::doNameCollisionDetected);
        QSignalSpy trash(&buffer, &CGUIFileEventBuffer::doRefreshTrash);
        buffer.onConflictDetected(1, QStringLiteral("/"), QStringLiteral("a.txt"));
        buffer.onNameCollisionDetected(1, QStringLiteral("/"), QStringLiteral("b.txt"));
        buffer.onRefreshTrash(1, 4, 1024);
        QCOMPARE(conflicts.size(), 1);
        QCOMPARE(collisions.size(), 1);
        QCOMPARE(trash.size(), 1);
        QCOMPARE(trash.first().at(1).toInt(), 4);
    }

    void eventCountersReachTheBurst()
    {
        CGUIFileEventBuffer buffer;
        QSignalSpy incoming(&buffer, &CGUIFileEventBuffer::doUpdateEventInProgress);
        buffer.onProceedeUpdate();
        incoming.clear();
        buffer.onEventInStarted(2);
        buffer.onEventInStarted(2);
        buffer.onEventInFinished(2);
        buffer.onProceedeUpdate();
        QCOMPARE(incoming.size(), 1);
        QCOMPARE(incoming.first().at(0).toUInt(), 1u);
        QCOMPARE(incoming.first().at(1).toUInt(), 2u);
        buffer.onProceedeUpdate();
        QCOMPARE(incoming.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CGUIFileEventBuffer)
#include "tst_CGUIFileEventBuffer.moc"
