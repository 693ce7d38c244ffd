#pragma once

#include <QByteArray>

// The failure of a key-layer operation: a code (0 when nothing failed;
// negative codes belong to the layer that set them, positive ones are
// system error numbers) and a message of at most 255 characters.
class CSError
{
public:
    static constexpr int kMaxMessage = 255;

    int code() const { return m_Code; }
    const QByteArray& message() const { return m_Message; }
    bool failed() const { return m_Code != 0; }

    void set(int code, const QByteArray& text);
    // printf with one string argument.
    void setFormatted(int code, const char* format, const QByteArray& argument);
    void setOutOfMemory(const char* name = nullptr);
    void setSystemError(int number);
    void setSystemErrorWithDetail(int number, const QByteArray& detail);
    void appendText(const QByteArray& text);
    void clear();

    bool isFileNotFound() const { return m_Code == 2; }
    // The codes callers treat as "no such key".
    static bool isNotFound(int code) { return code == -29734 || code == -18123 || code == -18109; }

private:
    int m_Code = 0;
    QByteArray m_Message;
};
