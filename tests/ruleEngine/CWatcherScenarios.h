#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>

// The changes users make to a space and the archive jobs each must give, the
// table the rules are written against. Each scenario names the entries
// present before it (folders end with "/"), the changes made on disk, the
// notifications the watcher reports for them, and the jobs the rule engine
// emits for that batch. Paths are relative to the space folder; "@outside/"
// lies outside the space.
//
// Notations: a notification is "<Type> <parent><name>[ -> <new parent><new
// name>]"; a job is "<Type> <source path><source name> -> <target path><target
// name>". The engine emits jobs grouped by kind in a fixed order; within one
// kind the order is that of the batch, which the table does not fix.
struct TWatcherScenario
{
    QString name;
    QStringList before;
    QStringList steps;
    QStringList notifications;
    QStringList jobs;
    // A notification that comes only after a second without events (a move
    // out of the space): the batch is complete once it has arrived.
    QString lateNotification;
};

inline QList<TWatcherScenario> watcherScenarios()
{
    return {
        {"editor saves by renaming a new file over the old one",
         {"docs/x.txt"},
         {"touch docs/.x.txt.tmp", "write docs/.x.txt.tmp", "mv docs/.x.txt.tmp docs/x.txt"},
         {"CreateFile /docs/.x.txt.tmp", "ModifyFile /docs/.x.txt.tmp", "RenameFile /docs/.x.txt.tmp -> /docs/x.txt"},
         {"CreateFile  -> /docs/x.txt"},
         {}},
        {"editor saves after renaming the old file to a backup",
         {"docs/x.txt"},
         {"mv docs/x.txt docs/x.txt~", "touch docs/x.txt", "write docs/x.txt", "rm docs/x.txt~"},
         {"RenameFile /docs/x.txt -> /docs/x.txt~", "CreateFile /docs/x.txt", "ModifyFile /docs/x.txt",
          "DeleteFile /docs/x.txt~"},
         {"ModifyFile /docs/x.txt -> /docs/x.txt"},
         {}},
        {"editor keeps its backup",
         {"docs/x.txt"},
         {"mv docs/x.txt docs/x.txt~", "touch docs/x.txt", "write docs/x.txt"},
         {"RenameFile /docs/x.txt -> /docs/x.txt~", "CreateFile /docs/x.txt", "ModifyFile /docs/x.txt"},
         {"RenameFile /docs/x.txt -> /docs/x.txt~", "CreateFile  -> /docs/x.txt"},
         {}},
        {"file moved within the space",
         {"a/f", "b/"},
         {"mv a/f b/f"},
         {"MoveFile /a/f -> /b/f"},
         {"MoveFile /a/f -> /b/f"},
         {}},
        {"directory moved within the space",
         {"a/d/f", "b/"},
         {"mv a/d b/d"},
         {"MoveDirectory /a/d -> /b/d"},
         {"MoveDirectory /a/d -> /b/d"},
         {}},
        {"file moved out of the space",
         {"a/f"},
         {"mv a/f @outside/f"},
         {"DeleteFile /a/f"},
         {"DeleteFile /a/f -> "},
         "DeleteFile /a/f"},
        {"tree moved out of the space",
         {"t/u/f", "t/g"},
         {"mv t @outside/t"},
         {"DeleteDirectory /t"},
         {"DeleteDirectory /t -> "},
         "DeleteDirectory /t"},
        {"file moved into the space",
         {"@outside/f", "docs/"},
         {"mv @outside/f docs/f"},
         {"CreateFile /docs/f"},
         {"CreateFile  -> /docs/f"},
         {}},
        {"tree moved into the space",
         {"@outside/t/u/f", "@outside/t/g"},
         {"mv @outside/t t"},
         {"CreateMovedDirectory /t"},
         {"CreateDirectory  -> /t", "CreateDirectory  -> /t/u", "CreateFile  -> /t/g", "CreateFile  -> /t/u/f"},
         {}},
        {"file renamed, then modified",
         {"r/a.txt"},
         {"mv r/a.txt r/b.txt", "write r/b.txt"},
         {"RenameFile /r/a.txt -> /r/b.txt", "ModifyFile /r/b.txt"},
         {"RenameFile /r/a.txt -> /r/b.txt", "ModifyFile /r/b.txt -> /r/b.txt"},
         {}},
        {"tree deleted",
         {"t/u/f", "t/g"},
         {"rmtree t"},
         {"DeleteFile /t/g", "DeleteFile /t/u/f", "DeleteDirectory /t/u", "DeleteDirectory /t"},
         {"DeleteFile /t/g -> ", "DeleteFile /t/u/f -> ", "DeleteDirectory /t -> ", "DeleteDirectory /t/u -> "},
         {}},
        {"file created and deleted in one batch",
         {},
         {"touch tmp.txt", "write tmp.txt", "rm tmp.txt"},
         {"CreateFile /tmp.txt", "ModifyFile /tmp.txt", "DeleteFile /tmp.txt"},
         {},
         {}},
        {"directory made and filled",
         {},
         {"mkdir n", "mkdir n/m", "touch n/m/f", "touch n/g"},
         {"CreateMovedDirectory /n", "CreateMovedDirectory /n/m", "CreateFile /n/m/f", "CreateFile /n/g"},
         {"CreateDirectory  -> /n", "CreateDirectory  -> /n/m", "CreateFile  -> /n/g", "CreateFile  -> /n/m/f"},
         {}},
        {"directory renamed, then a file in it modified",
         {"a/x/f"},
         {"mv a b", "write b/x/f"},
         {"RenameDirectory /a -> /b", "ModifyFile /b/x/f"},
         {"RenameDirectory /a -> /b", "ModifyFile /b/x/f -> /b/x/f"},
         {}},
        {"a file created and another deleted",
         {"old.txt"},
         {"touch new.txt", "rm old.txt"},
         {"CreateFile /new.txt", "DeleteFile /old.txt"},
         {"DeleteFile /old.txt -> ", "CreateFile  -> /new.txt"},
         {}},
    };
}

// The jobs with each run of one kind sorted, for comparing with the table.
inline QStringList groupedJobs(const QStringList& jobs)
{
    QStringList result;
    int start = 0;
    while (start < jobs.size()) {
        const QString kind = jobs.at(start).section(QLatin1Char(' '), 0, 0);
        int end = start;
        while (end < jobs.size() && jobs.at(end).section(QLatin1Char(' '), 0, 0) == kind)
            ++end;
        QStringList run = jobs.mid(start, end - start);
        std::sort(run.begin(), run.end());
        result << run;
        start = end;
    }
    return result;
}

// A scenario's paths moved into the folder of its own: "x" becomes
// "<folder>/x", "@outside/x" becomes "@outside/<folder>/x", and the paths of
// notifications and jobs ("/x") become "/<folder>/x".
inline QString inFolder(const QString& folder, const QString& entry)
{
    if (entry.startsWith(QLatin1String("@outside/")))
        return QStringLiteral("@outside/") + folder + QLatin1Char('/') + entry.mid(9);
    return folder + QLatin1Char('/') + entry;
}

inline QStringList stepsInFolder(const QString& folder, const QStringList& steps)
{
    QStringList moved;
    for (const QString& step : steps) {
        QStringList parts = step.split(QLatin1Char(' '));
        for (int index = 1; index < parts.size(); ++index)
            parts[index] = inFolder(folder, parts.at(index));
        moved << parts.join(QLatin1Char(' '));
    }
    return moved;
}

inline QString changeInFolder(const QString& folder, QString change)
{
    static const QRegularExpression path(QStringLiteral("(^| )/"));
    return change.replace(path, QStringLiteral("\\1/") + folder + QLatin1Char('/'));
}
