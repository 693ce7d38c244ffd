#include <QtTest>

#include "CMessageCapture.h"
#include "fsFilter/CFSFileTypes.h"
#include "fsFilter/CFSFileTypesFile.h"
#include "fsFilter/CFileSystemFileTypes.h"

namespace
{
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}
} // namespace

// File types with their groups and extensions, the file they are read from
// and written to, and the process-wide registry.
class tst_CFSFileTypes : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    QString path(const QString& name) const { return m_Dir.path() + QLatin1Char('/') + name; }

private slots:
    void tables()
    {
        CFSFileTypes types;
        QStringList list{"stale"};
        QVERIFY(!types.getGroups(list));
        QVERIFY(list.isEmpty());
        types.setFileType("documents", "text", {"txt", "md"});
        types.setFileType("documents", "pdf", {"pdf"});
        types.setFileType("images", "photo", {"jpg"});
        types.setExtensions("loose", {"x"});
        QVERIFY(types.getGroups(list));
        QCOMPARE(sorted(list), (QStringList{"documents", "images"}));
        QVERIFY(types.getFileTypesOfGroup("documents", list));
        QCOMPARE(sorted(list), (QStringList{"pdf", "text"}));
        QVERIFY(!types.getFileTypesOfGroup("none", list));
        QVERIFY(list.isEmpty());
        QString group = QStringLiteral("untouched");
        QVERIFY(!types.getGroupOfFileType("loose", group));
        QCOMPARE(group, QStringLiteral("untouched"));
        QVERIFY(types.getGroupOfFileType("photo", group));
        QCOMPARE(group, QStringLiteral("images"));
        QVERIFY(types.getAllFileTypes(list));
        QCOMPARE(sorted(list), (QStringList{"loose", "pdf", "photo", "text"}));
        QVERIFY(types.getExtensions("text", list));
        QCOMPARE(list, (QStringList{"txt", "md"}));
    }

    void changes()
    {
        CFSFileTypes types;
        types.setFileType("documents", "text", {"txt"});
        QVERIFY(types.addExtensions("text", {"txt"}));
        QStringList list;
        QVERIFY(types.getExtensions("text", list));
        QCOMPARE(list, (QStringList{"txt", "txt"}));
        // A type of another group is left alone.
        QVERIFY(!types.addFileType("images", "text", {"png"}));
        QVERIFY(types.getExtensions("text", list));
        QCOMPARE(list.size(), 2);
        QVERIFY(types.addFileType("documents", "text", {"md"}));
        QVERIFY(types.addFileType("images", "photo", {"jpg"}));
        QString group;
        QVERIFY(types.getGroupOfFileType("photo", group));
        QCOMPARE(group, QStringLiteral("images"));

        // Removing a type's list keeps its group.
        QVERIFY(types.removeFileType("text"));
        QVERIFY(!types.removeFileType("text"));
        QVERIFY(!types.hasFileType("text"));
        QVERIFY(types.hasGroup("documents"));
        QVERIFY(types.getFileTypesOfGroup("documents", list));
        QCOMPARE(list, QStringList{"text"});

        // A group goes completely with both steps, in this order.
        QVERIFY(types.removeExtensionsOfGroup("images"));
        QVERIFY(!types.hasFileType("photo"));
        QVERIFY(types.removeGroup("images"));
        QVERIFY(!types.hasGroup("images"));
        QVERIFY(!types.removeGroup("images"));
        types.setGroupOfFileType("photo", "pictures");
        QVERIFY(types.hasGroup("pictures"));
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("groups") << QByteArray("[documents]\ntext=txt, md\npdf=pdf\n[images]\nphoto=jpg\n")
                                << QStringList{"pdf", "photo", "text"} << QStringList{"documents", "images"};
        QTest::newRow("keys outside groups are not read")
            << QByteArray("loose=x\n[documents]\ntext=txt\n") << QStringList{"text"} << QStringList{"documents"};
        QTest::newRow("no groups") << QByteArray("text=txt\nphoto=jpg, png\n") << QStringList{"photo", "text"}
                                   << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{} << QStringList{};
    }

    void load()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, types);
        QFETCH(QStringList, groups);
        QVERIFY(writeText(path("types.ini"), text));
        CFSFileTypesFile file(path("types.ini"));
        QVERIFY(file.load());
        QScopedPointer<CFSFileTypes> data(file.getFileTypes());
        QVERIFY(data);
        QStringList list;
        data->getAllFileTypes(list);
        QCOMPARE(sorted(list), types);
        data->getGroups(list);
        QCOMPARE(sorted(list), groups);
        if (types.contains("text")) {
            QVERIFY(data->getExtensions("text", list));
            QCOMPARE(list.first(), QStringLiteral("txt"));
        }
    }

    // A type named in two groups ends with the later group and its list, and
    // a second file replaces only the types it names.
    void laterWins()
    {
        QVERIFY(writeText(path("two.ini"), "[a]\nshared=1, 2\n[b]\nshared=3\n"));
        QVERIFY(writeText(path("more.ini"), "[c]\nother=9\n[b]\nshared=4\n"));
        CFSFileTypesFile file(path("two.ini"));
        QVERIFY(file.load());
        QScopedPointer<CFSFileTypes> first(file.getFileTypes());
        QString group;
        QStringList list;
        QVERIFY(first->getGroupOfFileType("shared", group));
        QCOMPARE(group, QStringLiteral("b"));
        QVERIFY(first->getExtensions("shared", list));
        QCOMPARE(list, QStringList{"3"});
        QVERIFY(file.load(path("more.ini")));
        QScopedPointer<CFSFileTypes> second(file.getFileTypes());
        QVERIFY(second->getExtensions("shared", list));
        QCOMPARE(list, QStringList{"4"});
        QVERIFY(second->hasFileType("other"));
        // The first copy is independent of the file object.
        QVERIFY(!first->hasFileType("other"));
    }

    void saveAndLoadBack()
    {
        CFSFileTypes data;
        data.setFileType("documents", "text", {"txt", "md"});
        data.setFileType("images", "photo", {"jpg"});
        CFSFileTypesFile writer(path("saved.ini"));
        QVERIFY(!writer.save(true));
        writer.setFileTypes(&data);
        QVERIFY(writer.save(false));
        QVERIFY(!writer.save(false));
        CFSFileTypesFile reader(path("saved.ini"));
        QVERIFY(reader.load());
        QScopedPointer<CFSFileTypes> loaded(reader.getFileTypes());
        QStringList list;
        QVERIFY(loaded->getExtensions("text", list));
        QCOMPARE(list, (QStringList{"txt", "md"}));
        QString group;
        QVERIFY(loaded->getGroupOfFileType("photo", group));
        QCOMPARE(group, QStringLiteral("images"));

        QVERIFY(writeText(path("saved.ini"), "[foreign]\nkey=1\n"));
        QVERIFY(writer.save(true));
        QSettings saved(path("saved.ini"), QSettings::IniFormat);
        QVERIFY(!saved.contains("foreign/key"));
    }

    void fileObject()
    {
        CFSFileTypesFile file;
        QVERIFY(!file.getFileTypes());
        CMessageCapture capture;
        QVERIFY(!file.load());
        QVERIFY(capture.contains(QStringLiteral("Error no file types file specified.")));
        QVERIFY(!file.load(path("missing.ini")));
        QVERIFY(capture.contains(QStringLiteral("Error loading file types file: \"%1\" not found.").arg(path("missing.ini"))));
        QVERIFY(!file.save(path("x.ini"), true));
        QVERIFY(capture.contains(QStringLiteral("Error no data supplied.")));
        file.setFileTypes(nullptr);
        QVERIFY(!file.getFileTypes());
    }

    // A file that cannot be parsed or read is refused with its reason; the
    // types loaded before stay.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open group header") << QByteArray("[images\nphoto=jpg\n") << QStringLiteral("is damaged.");
        QTest::newRow("key without value") << QByteArray("[images]\nphoto\n") << QStringLiteral("is damaged.");
        QTest::newRow("a folder") << QByteArray() << QStringLiteral("cannot be read.");
    }

    void damagedFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QVERIFY(writeText(path("good.ini"), "[documents]\ntext=txt\n"));
        const QString damaged = path(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".ini");
        if (text.isEmpty())
            QVERIFY(QDir().mkpath(damaged));
        else
            QVERIFY(writeText(damaged, text));
        CFSFileTypesFile file;
        QVERIFY(file.load(path("good.ini")));
        CMessageCapture capture;
        QVERIFY(!file.load(damaged));
        QVERIFY(capture.contains(QStringLiteral("Error loading file types file: \"%1\" %2").arg(damaged, reason)));
        QScopedPointer<CFSFileTypes> data(file.getFileTypes());
        QStringList list;
        data->getAllFileTypes(list);
        QCOMPARE(list, QStringList{"text"});
    }

    void registry()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_Dir.path()));
        {
            CMessageCapture capture;
            CFileSystemFileTypes* types = CFileSystemFileTypes::instance();
            QVERIFY(capture.contains(QStringLiteral("Error loading file types file: \"default.ini\" not found.")));
            QVERIFY(capture.contains(QStringLiteral("failed to load default file types file ...")));
            QStringList list;
            QVERIFY(!types->getAllFileTypes(list));
            types->setExtensions("text", {"txt"});
            QVERIFY(!types->hasFileType("text"));
            QVERIFY(!types->addExtensions("text", {"txt"}));
            delete types;
        }
        QVERIFY(writeText(path("default.ini"), "[documents]\ntext=txt\n"));
        CFileSystemFileTypes* types = CFileSystemFileTypes::instance();
        QVERIFY(types->hasFileType("text"));
        QVERIFY(types->addFileType("documents", "text", {"md"}));
        QStringList list;
        QVERIFY(types->getExtensions("text", list));
        QCOMPARE(list, (QStringList{"txt", "md"}));
        QVERIFY(!types->addFileType("images", "text", {"png"}));
        delete types;
        QVERIFY(QDir::setCurrent(previous));
    }

    void shippedFileLoads()
    {
        CFSFileTypesFile file(qEnvironmentVariable("KL_SOURCE_DIR") + QStringLiteral("/src/fsFilter/programFiles/default.ini"));
        QVERIFY(file.load());
        QScopedPointer<CFSFileTypes> data(file.getFileTypes());
        QStringList groups;
        QVERIFY(data->getGroups(groups));
        QStringList types;
        QVERIFY(data->getAllFileTypes(types));
        for (const QString& type : qAsConst(types)) {
            QString group;
            QVERIFY2(data->getGroupOfFileType(type, group), qPrintable(type));
        }
    }
};

QTEST_GUILESS_MAIN(tst_CFSFileTypes)
#include "tst_CFSFileTypes.moc"
