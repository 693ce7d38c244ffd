#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// Points this test process's program folder (its current folder) and data
// folder (below HOME) at temporary folders, with the program's rule files in
// the program folder's "engine/": made before anything asks for the
// program's paths, that is before the rule engine exists.
class CRuleEngineHome
{
public:
    bool prepare()
    {
        if (!m_Home.isValid() || !m_Program.isValid())
            return false;
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        const QString source = QString::fromLocal8Bit(qgetenv("KL_SOURCE_DIR")) + QStringLiteral("/src/ruleEngine/engine/");
        if (!QDir(m_Program.path()).mkpath(QStringLiteral("engine")))
            return false;
        for (const char* name : {"constructs.clp", "rules.clp"}) {
            if (!QFile::copy(source + QLatin1String(name), enginePath() + QLatin1String(name)))
                return false;
        }
        return QDir::setCurrent(m_Program.path());
    }

    QString enginePath() const { return m_Program.path() + QStringLiteral("/engine/"); }
    QString dataPath() const { return m_Home.path() + QStringLiteral("/.kl2/"); }

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Program;
};
