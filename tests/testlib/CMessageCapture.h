#pragma once

#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QVector>

// Collects every Qt message while alive (and forwards none), so that tests can
// check the exact log texts. Of nested captures the newest one collects; the
// handler that was there before the first one is back when the last one ends.
// Any thread may log at any time: a capture that has ended is never written.
class CMessageCapture
{
public:
    CMessageCapture();
    ~CMessageCapture();
    CMessageCapture(const CMessageCapture&) = delete;
    CMessageCapture& operator=(const CMessageCapture&) = delete;

    QStringList messages() const;
    QStringList messages(QtMsgType type) const;
    // Messages containing the text.
    QStringList matching(const QString& text) const;
    bool contains(const QString& text) const { return !matching(text).isEmpty(); }
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_Mutex;
    QVector<QPair<QtMsgType, QString>> m_Messages;
};
