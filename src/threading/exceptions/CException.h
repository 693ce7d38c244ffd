#pragma once

#include <exception>
#include <map>
#include <new>
#include <ostream>
#include <string>

#include "threading/exceptions/CCallStack.h"
#include "threading/exceptions/ISafeCloneable.h"
#include "threading/exceptions/TypeInfo.h"

// The base of every exception the system throws. Exceptions are created on the
// heap and thrown as pointers; whoever catches one owns it, logs what() and
// deletes it, or hands it on as the cause of a new exception.
class CException : public virtual std::exception, public ISafeCloneable
{
public:
    // Takes over `cause`: it is cloned and the passed object deleted.
    CException(const char* function, const char* file, unsigned int line, const char* details,
               const CCallStack& callStack, CException* cause = nullptr, int primaryErrorCode = -1,
               int secondaryErrorCode = -1, const char* subException = nullptr) noexcept;
    CException(const CException& other) noexcept;
    CException& operator=(const CException&) = delete;
    ~CException() override;

    CException* clone() const noexcept override;
    const char* what() const noexcept override;

    const char* getDetails() const noexcept;
    // Replaces the cause by a clone of `cause`, which stays with the caller.
    void setCause(const CException& cause) noexcept;

    const char* getClassName() const { return m_ClassName; }
    const char* getFunction() const { return m_Function; }
    const char* getFile() const { return m_File; }
    unsigned int getLine() const { return m_Line; }
    int getPrimaryErrorCode() const { return m_PrimaryErrorCode; }
    int getSecondaryErrorCode() const { return m_SecondaryErrorCode; }
    const char* getSubException() const { return m_SubException; }
    const CException* getCause() const { return m_Cause; }
    const CCallStack& getCallStack() const { return m_CallStack; }

    static const char* const s_NoAdditionalInformation;

    // The class description registered for a type, or null when there is none.
    static const char* classDescription(const std::type_info& type);

protected:
    // Enters (or overwrites) the description shown in what() for a class.
    static void registerClassDescription(const std::type_info& type, const char* description) noexcept;

    const char* m_ClassName;

private:
    std::string buildDescription() const;

    CCallStack m_CallStack;
    CException* m_Cause;
    const char* m_Function;
    const char* m_File;
    unsigned int m_Line;
    std::string m_Details;
    int m_PrimaryErrorCode;
    int m_SecondaryErrorCode;
    const char* m_SubException;
    mutable std::string m_Description;
};

std::ostream& operator<<(std::ostream& stream, const CException& exception);

// Declares an exception class that follows the contract of CException: same
// constructor arguments, its own class name and description, a cloning copy.
#define KL_DECLARE_EXCEPTION(ClassName, BaseClass, Description)                                               \
    class ClassName : public BaseClass                                                                       \
    {                                                                                                        \
    public:                                                                                                  \
        ClassName(const char* function, const char* file, unsigned int line, const char* details,            \
                  const CCallStack& callStack, CException* cause = nullptr, int primaryErrorCode = -1,       \
                  int secondaryErrorCode = -1, const char* subException = nullptr) noexcept                 \
            : BaseClass(function, file, line, details, callStack, cause, primaryErrorCode,                   \
                        secondaryErrorCode, subException)                                                    \
        {                                                                                                    \
            m_ClassName = #ClassName;                                                                        \
            registerClassDescription(typeid(ClassName), Description);                                       \
        }                                                                                                    \
        ClassName(const ClassName& other) noexcept = default;                                                \
        ClassName* clone() const noexcept override { return new (std::nothrow) ClassName(*this); }           \
    }

// Throws a new exception of the given class at the calling place.
#define KL_THROW(ClassName, details, ...)                                                                      \
    throw new ClassName(__func__, __FILE__, __LINE__, details, CCallStack(), ##__VA_ARGS__)
