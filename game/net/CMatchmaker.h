// The process-wide session service that the sessions start, update and stop.
#pragma once

#include "net/CEventQueue.h"

class CMatchmaker {
public:
    // Makes the one kind of matchmaker the system has.
    using Factory = CMatchmaker* (*)();

    // The process-wide matchmaker, made by the installed factory on first use; null without one.
    static CMatchmaker* GetInstance();
    static void SetFactory(Factory factory);
    // Stop on the process-wide instance, then delete it.
    static void DestroyInstance();

    CMatchmaker();
    virtual ~CMatchmaker();
    CMatchmaker(const CMatchmaker&) = delete;
    CMatchmaker& operator=(const CMatchmaker&) = delete;

    virtual int Start();
    virtual int Reserved() { return 0; }
    // Credentials: user name, password and an extra login value.
    virtual int Login(const char* user, const char* password, const char* extra) = 0;
    virtual int Logout() = 0;
    virtual void Reset() {}
    virtual void Update() {}
    virtual void Stop();

    bool IsStarted() const { return m_bStarted; }
    bool IsLoggedIn() const { return m_bLoggedIn; }
    CEventQueue& GetEventQueue() { return m_events; }

protected:
    const char* m_user = nullptr;
    const char* m_password = nullptr;
    const char* m_extra = nullptr;
    bool m_bStarted = false;
    bool m_bLoggedIn = false;
    CEventQueue m_events{0};
};
