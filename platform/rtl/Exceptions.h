#pragma once
// Error classes of the run-time library. Each carries the exact text shown to
// the user; className() is the name the start-up failure box prints.

#include <QString>
#include <exception>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    virtual const char* className() const noexcept { return "Exception"; }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define RTL_EXCEPTION_CLASS(Name, Base)                                                            \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* className() const noexcept override { return #Name; }                          \
    };

// The silent abort: ends the current action without any message box.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    const char* className() const noexcept override { return "EAbort"; }
};

RTL_EXCEPTION_CLASS(EConvertError, Exception)
RTL_EXCEPTION_CLASS(EDatabaseError, Exception)
RTL_EXCEPTION_CLASS(EMathError, Exception)
RTL_EXCEPTION_CLASS(EInvalidOp, EMathError)
RTL_EXCEPTION_CLASS(EZeroDivide, EMathError)
RTL_EXCEPTION_CLASS(EOverflow, EMathError)

// Errors reported by the database engine itself; code is the engine's error number.
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(QString message, int code = 0)
        : EDatabaseError(std::move(message)), m_code(code) {}
    int errorCode() const noexcept { return m_code; }
    const char* className() const noexcept override { return "EDBEngineError"; }

private:
    int m_code;
};

#undef RTL_EXCEPTION_CLASS

// Throws the silent abort.
[[noreturn]] inline void Abort() {
    throw EAbort();
}

} // namespace rtl
