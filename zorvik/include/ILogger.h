// Logger interface the application may install to receive engine messages.
#pragma once

#include "IReferenceCounted.h"

#include <cstdarg>

namespace zorvik {

// Declares the severity levels and the abstract logger, which takes narrow, wide, hinted or
// printf-style messages and carries an optional event receiver.
class IEventReceiver;

enum ELOG_LEVEL : s32 { ELL_INFORMATION = 1, ELL_WARNING = 2, ELL_ERROR = 3, ELL_NONE = 4 };

class ILogger : public IReferenceCounted {
public:
    // Stores the bare pointer without taking ownership, so the receiver must outlive the logger or
    // be detached by passing null.
    void attachReceiver(IEventReceiver* receiver) { m_receiver = receiver; }
    IEventReceiver* getReceiver() const { return m_receiver; }

    virtual s32 getLogLevel() const = 0;
    virtual void setLogLevel(s32 level) = 0;
    virtual void log(const char* text, s32 level) = 0;
    virtual void log(const char* text, const char* hint, s32 level) = 0;
    virtual void log(const wchar_t* text, s32 level) = 0;
    virtual void log(const char* text, const wchar_t* hint, s32 level) = 0;
    // The caller runs va_start and va_end; args can't be reused after the call.
    virtual void logFormatted(s32 level, const char* format, va_list args) = 0;

protected:
    IEventReceiver* m_receiver = nullptr;
};

} // namespace zorvik
