#include "synchronizer/CSyncPlaceholder.h"

namespace
{
const QString kPlaceholderSuffix = QStringLiteral(".korvalune");
} // namespace

QString CSyncPlaceholder::nameFor(const QString& name)
{
    return name + kPlaceholderSuffix;
}

bool CSyncPlaceholder::isPlaceholder(const QString& name, qint64 size)
{
    return size == 0 && name.endsWith(kPlaceholderSuffix);
}
