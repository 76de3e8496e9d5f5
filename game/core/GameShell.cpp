#include "core/GameShell.h"

#include "os.h"

void IGameShell::ShowAlert(const char* message, const char* title, const char* button) {
    zorvik::os::Log::writef(1, "alert: %s: %s [%s]", title ? title : "", message ? message : "", button ? button : "");
}

int IGameShell::ShowAlertWithButtons(const std::string& title, const std::string& message,
                                     const std::string& cancelButton, const std::vector<std::string>&,
                                     AlertAnswer) {
    ShowAlert(message.c_str(), title.c_str(), cancelButton.c_str());
    return 0;
}

namespace {
IGameShell s_standIn;
IGameShell* s_shell = &s_standIn;
} // namespace

// Only the pointer is kept, so install null before destroying a shell that is still current.
void InstallGameShell(IGameShell* shell) { s_shell = shell ? shell : &s_standIn; }

IGameShell& GetGameShell() { return *s_shell; }
