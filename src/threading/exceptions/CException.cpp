#include "threading/exceptions/CException.h"

#include <mutex>
#include <sstream>

namespace
{
// Exceptions are constructed in any thread; the registry is written at every
// construction, so it is guarded by its own lock.
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<TypeInfo, const char*>& registry()
{
    static std::map<TypeInfo, const char*> descriptions;
    return descriptions;
}

const char* orEmpty(const char* text)
{
    return text ? text : "";
}
} // namespace

const char* const CException::s_NoAdditionalInformation = "No Additional Exception Information Available !";

void CException::registerClassDescription(const std::type_info& type, const char* description) noexcept
{
    try {
        std::lock_guard<std::mutex> lock(registryMutex());
        registry()[TypeInfo(type)] = description;
    } catch (...) {
        // Memory exhausted: what() then shows the class without its description.
    }
}

const char* CException::classDescription(const std::type_info& type)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    const auto it = registry().find(TypeInfo(type));
    return it == registry().end() ? nullptr : it->second;
}

CException::CException(const char* function, const char* file, unsigned int line, const char* details,
                       const CCallStack& callStack, CException* cause, int primaryErrorCode,
                       int secondaryErrorCode, const char* subException) noexcept
    : m_ClassName("CException")
    , m_CallStack(callStack)
    , m_Cause(nullptr)
    , m_Function(function)
    , m_File(file)
    , m_Line(line)
    , m_Details(details ? details : "")
    , m_PrimaryErrorCode(primaryErrorCode)
    , m_SecondaryErrorCode(secondaryErrorCode)
    , m_SubException(subException)
{
    registerClassDescription(typeid(CException), "This is a CxException");
    if (cause) {
        m_Cause = cause->clone();
        delete cause;
    }
}

CException::CException(const CException& other) noexcept
    : std::exception(other)
    , ISafeCloneable(other)
    , m_ClassName(other.m_ClassName ? other.m_ClassName : "")
    , m_CallStack(other.m_CallStack)
    , m_Cause(other.m_Cause ? other.m_Cause->clone() : nullptr)
    , m_Function(other.m_Function ? other.m_Function : "")
    , m_File(other.m_File ? other.m_File : "")
    , m_Line(other.m_Line)
    , m_Details(other.m_Details.empty() ? std::string(s_NoAdditionalInformation) : other.m_Details)
    , m_PrimaryErrorCode(other.m_PrimaryErrorCode)
    , m_SecondaryErrorCode(other.m_SecondaryErrorCode)
    , m_SubException(other.m_SubException)
{
}

CException::~CException()
{
    delete m_Cause;
}

CException* CException::clone() const noexcept
{
    return new (std::nothrow) CException(*this);
}

const char* CException::getDetails() const noexcept
{
    return m_Details.empty() ? s_NoAdditionalInformation : m_Details.c_str();
}

void CException::setCause(const CException& cause) noexcept
{
    CException* copy = cause.clone();
    if (!copy)
        return;
    delete m_Cause;
    m_Cause = copy;
    m_Description.clear();
}

std::string CException::buildDescription() const
{
    std::ostringstream text;
    const char* description = classDescription(typeid(*this));
    if (description && *description) {
        text << orEmpty(m_ClassName) << ":\t" << description << "\n\tthrown at "
             << "[" << orEmpty(m_File) << ":" << m_Line << "]\t" << orEmpty(m_Function) << "\n";
    } else {
        text << orEmpty(m_ClassName) << "\n\tthrown at\t"
             << "\t[" << orEmpty(m_File) << ":" << m_Line << "]\t" << orEmpty(m_Function) << "\n";
    }
    if (m_SubException)
        text << "subException: " << m_SubException << "\n";
    if (!m_Details.empty())
        text << "Details:\n" << m_Details << "\n";
    if (m_PrimaryErrorCode != -1)
        text << "PrimaryErrorCode:\t" << m_PrimaryErrorCode << "\n";
    if (m_SecondaryErrorCode != -1)
        text << "SecondaryErrorCode:\t" << m_SecondaryErrorCode << "\n";
    text << m_CallStack.toString().toLocal8Bit().constData() << "\n";
    if (m_Cause)
        text << "caused by\t" << m_Cause->what() << "\n";
    return text.str();
}

const char* CException::what() const noexcept
{
    if (!m_Description.empty())
        return m_Description.c_str();
    try {
        m_Description = buildDescription();
        return m_Description.c_str();
    } catch (...) {
        m_Description.clear();
        return TypeInfo(typeid(*this)).name();
    }
}

std::ostream& operator<<(std::ostream& stream, const CException& exception)
{
    return stream << exception.what();
}
