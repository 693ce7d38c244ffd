#pragma once

// The steps of the compatibility test: each sends one request into the
// test's folder and accepts only the answer a depot server must give.

#include "ReaderWriter/HostServerCom/CWebDavTestStep.h"

// Resources inside the test's own folder.
namespace WebDavTestResources
{
constexpr const char* kCollection = "60ca9306988b4de5ae4bb263c60a051e/";
constexpr const char* kMissing = "4d98c940d9697757a80c7ce73e09a69b/";
constexpr const char* kFile = "fffa41cae6086dff93debe2dd77e9e9f";
constexpr const char* kSecondFile = "1569766deb602efe4166623aeafb0738";
constexpr const char* kMoveTarget = "599e5aa77d4f1e6df2ca3fce84c7b1fa";
// Three contents of 32 bytes; the first halves of A and B differ.
constexpr const char* kContentA = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";
constexpr const char* kContentB = "b0b1b2b3b4b5b6b7b8b9babbbcbdbebf";
constexpr const char* kContentC = "c0c1c2c3c4c5c6c7c8c9cacbcccdcecf";
} // namespace WebDavTestResources

class CCleanup1Test : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CCleanup2Test : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CCleanup3Test : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CCleanup4Test : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CCleanup5Test : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CCleanup6Test : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CPre1 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest1 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest2 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest3 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest4 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest5 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest6 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest7 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest8 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest9 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest10 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest11 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest12 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};

class CTest13 : public CWebDavTestStep
{
    Q_OBJECT
public:
    using CWebDavTestStep::CWebDavTestStep;
protected:
    void request(QUrl url) override;
    bool isExpected(bool error, int status) override;
};
