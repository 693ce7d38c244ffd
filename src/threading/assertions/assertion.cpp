#include "threading/assertions/assertion.h"

#include <QString>
#include <QtGlobal>

#include "threading/exceptions/CCallStack.h"
#include "threading/exceptions/CException.h"

void criticalAssert(const char* condition, const char* sourcePath, int line)
{
    qCritical("ASSERT: \"%s\" in file %s, line %d", condition, sourcePath, line);
}

void criticalAssertReturn(const char* condition, const char* sourcePath, int line, const char* returnText)
{
    qCritical("ASSERT: \"%s\" in file %s, line %d. will return \"%s\"", condition, sourcePath, line, returnText);
}

void fatalAssert(const char* condition, const char* sourcePath, int line)
{
    qFatal("ASSERT: \"%s\" in file %s, line %d", condition, sourcePath, line);
}

namespace
{
[[noreturn]] void throwAssertion(const char* functionName, const QString& text, int line)
{
    const QByteArray details = text.toLatin1();
    const CCallStack callStack;
    throw new CException(functionName, __FILE__, static_cast<unsigned int>(line), details.constData(), callStack,
                         nullptr, -1, -1, nullptr);
}
} // namespace

void klThrowAssert(const char* condition, const char* sourcePath, int line)
{
    throwAssertion("klThrowAssert",
                   QStringLiteral("ASSERT: \"%1\" in file %2, line %3")
                       .arg(QString::fromLatin1(condition), QString::fromLatin1(sourcePath))
                       .arg(line),
                   __LINE__);
}

void klThrowAssertMsg(const char* condition, const char* sourcePath, int line, const char* message)
{
    throwAssertion("klThrowAssertMsg",
                   QStringLiteral("ASSERT: \"%1\" in file %2, line %3, msg %4")
                       .arg(QString::fromLatin1(condition), QString::fromLatin1(sourcePath))
                       .arg(line)
                       .arg(QString::fromLatin1(message)),
                   __LINE__);
}
