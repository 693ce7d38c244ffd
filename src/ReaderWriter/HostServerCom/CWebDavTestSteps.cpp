#include "ReaderWriter/HostServerCom/CWebDavTestSteps.h"

using namespace WebDavTestResources;

namespace
{
QUrl appended(QUrl url, const char* name)
{
    url.setPath(url.path() + QLatin1String(name));
    return url;
}

bool is2xx(int status)
{
    return status >= 200 && status <= 299;
}

// Missing is as good as removed.
bool deletedOrMissing(bool error, int status)
{
    return !error || status == 404;
}

// A collection that exists already counts as made.
bool madeOrThere(bool error, int status)
{
    return !error || status == 405;
}

void deleteResource(CWebDAVImpl* webDav, const QUrl& url)
{
    webDav->setRequestURL(url);
    webDav->del();
}
} // namespace

void CCleanup1Test::request(QUrl url)
{
    deleteResource(m_WebDav.data(), appended(url, kCollection));
}

bool CCleanup1Test::isExpected(bool error, int status)
{
    return deletedOrMissing(error, status);
}

void CCleanup2Test::request(QUrl url)
{
    deleteResource(m_WebDav.data(), appended(url, kMissing));
}

bool CCleanup2Test::isExpected(bool error, int status)
{
    return deletedOrMissing(error, status);
}

void CCleanup3Test::request(QUrl url)
{
    deleteResource(m_WebDav.data(), appended(url, kFile));
}

bool CCleanup3Test::isExpected(bool error, int status)
{
    return deletedOrMissing(error, status);
}

void CCleanup4Test::request(QUrl url)
{
    deleteResource(m_WebDav.data(), appended(url, kSecondFile));
}

bool CCleanup4Test::isExpected(bool error, int status)
{
    return deletedOrMissing(error, status);
}

void CCleanup5Test::request(QUrl url)
{
    deleteResource(m_WebDav.data(), appended(url, kMoveTarget));
}

bool CCleanup5Test::isExpected(bool error, int status)
{
    return deletedOrMissing(error, status);
}

void CCleanup6Test::request(QUrl url)
{
    deleteResource(m_WebDav.data(), url);
}

bool CCleanup6Test::isExpected(bool error, int status)
{
    return deletedOrMissing(error, status);
}

void CPre1::request(QUrl url)
{
    m_WebDav->setRequestURL(url);
    m_WebDav->mkcol();
}

bool CPre1::isExpected(bool error, int status)
{
    return madeOrThere(error, status);
}

void CTest1::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kMissing));
    m_WebDav->propfind(ePropfindAll, 0);
}

bool CTest1::isExpected(bool error, int status)
{
    return !error || status == 404;
}

void CTest2::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kCollection));
    m_WebDav->mkcol();
}

bool CTest2::isExpected(bool error, int status)
{
    return madeOrThere(error, status);
}

void CTest3::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kCollection));
    m_WebDav->propfind(ePropfindAll, 0);
}

bool CTest3::isExpected(bool error, int status)
{
    return !error && status != 404;
}

void CTest4::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kCollection));
    m_WebDav->mkcol();
}

bool CTest4::isExpected(bool error, int status)
{
    return madeOrThere(error, status);
}

void CTest5::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kFile));
    m_WebDav->put(QByteArray(kContentA), true);
}

bool CTest5::isExpected(bool error, int status)
{
    return !error && is2xx(status);
}

void CTest6::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kFile));
    m_WebDav->put(QByteArray(kContentB), true);
}

bool CTest6::isExpected(bool error, int status)
{
    return !error && is2xx(status);
}

void CTest7::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kSecondFile));
    m_WebDav->put(QByteArray(kContentC), true);
}

bool CTest7::isExpected(bool error, int status)
{
    return !error && (status == 201 || status == 204);
}

void CTest8::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kFile));
    m_WebDav->move(appended(url, kMoveTarget), false);
}

bool CTest8::isExpected(bool error, int status)
{
    return !error && status == 201;
}

void CTest9::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kMoveTarget));
    m_WebDav->move(appended(url, kSecondFile), false);
}

bool CTest9::isExpected(bool error, int status)
{
    return !error && status == 412;
}

void CTest10::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kMoveTarget));
    m_WebDav->head();
}

bool CTest10::isExpected(bool error, int status)
{
    const bool accepted = !error && status == 200;
    bool number = false;
    const qint64 length = m_WebDav->getRawHeader("Content-Length").trimmed().toLongLong(&number);
    m_Result.m_Results.insert(QStringLiteral("VERIFICATIONWITHHEAD"), accepted && number && length == 32);
    return accepted;
}

void CTest11::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kMoveTarget));
    m_WebDav->get(0, 16);
}

bool CTest11::isExpected(bool error, int status)
{
    const bool accepted = !error && is2xx(status);
    bool overwrite = false;
    bool progress = false;
    if (accepted) {
        const QByteArray data = m_WebDav->getResponseData();
        const QByteArray a16 = QByteArray(kContentA).left(16);
        const QByteArray b16 = QByteArray(kContentB).left(16);
        overwrite = data.startsWith(b16);
        if (overwrite)
            progress = data == b16;
        else if (data.startsWith(a16))
            progress = data == a16;
    }
    m_Result.m_Results.insert(QStringLiteral("UPLOADOVERWRITEENABLED"), overwrite);
    m_Result.m_Results.insert(QStringLiteral("PROGRESSENABLED"), progress);
    return accepted;
}

void CTest12::request(QUrl url)
{
    m_WebDav->setRequestURL(appended(url, kMoveTarget));
    m_WebDav->get();
}

bool CTest12::isExpected(bool error, int status)
{
    if (error || !is2xx(status))
        return false;
    const QByteArray data = m_WebDav->getResponseData();
    return data == kContentA || data == kContentB;
}

void CTest13::request(QUrl url)
{
    deleteResource(m_WebDav.data(), appended(url, kMoveTarget));
}

bool CTest13::isExpected(bool error, int status)
{
    return deletedOrMissing(error, status);
}
