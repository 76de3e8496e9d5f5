// A program on the peer broker's port that is no broker: it takes every connection and then says
// nothing, never reads, trickles its welcome one byte a second, or welcomes and then stops reading.
// Links that send nothing and close (the game's reachability probes) are let go uncounted.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qxtest {

class HostileBroker {
public:
    enum Mode {
        Silent,          // reads what comes, answers nothing
        NeverReads,      // neither reads nor answers
        Trickle,         // sends a welcome one byte a second, reads nothing
        WelcomeThenDeaf, // welcomes at once, then never reads again
    };
    // The mode of each link that sends something, in order; the last one stays for later links.
    explicit HostileBroker(std::vector<Mode> modes);
    ~HostileBroker();
    HostileBroker(const HostileBroker&) = delete;
    HostileBroker& operator=(const HostileBroker&) = delete;

    // 0 when it could not listen.
    int Port() const { return m_port; }
    // Links that sent something so far, and those of them still open.
    int Links() const { return m_links; }
    int OpenLinks() const { return m_openLinks; }
    // Called on the broker's thread once a second for every open link: its number (from 0) and
    // the seconds it has been open (from 1).
    void OnSecond(std::function<void(int link, int second)> callback);

private:
    void Run();

    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::vector<Mode> m_modes;
    std::atomic<int> m_links{0};
    std::atomic<int> m_openLinks{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_callbackMutex;
    std::function<void(int, int)> m_onSecond;
    std::thread m_thread;
};

} // namespace qxtest
