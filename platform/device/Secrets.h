// The player's secrets (the online password the player asked the game to remember), never kept
// in a save file: in the desktop's Secret Service (libsecret over the session bus) when the build
// has it and a session bus offers it, else in a file of their own, "secrets" in the documents
// folder, mode 0600 in the 0700 folder. QX_SECRET_STORE=file in the environment keeps to the file
// (the tests set it: they never reach a keyring and need no session bus).
#pragma once

#include <string>

namespace platform::device {

// Keeps the secret under the name (any text), replacing what the name held. False with the
// reason when no store could keep it.
bool storeSecret(const std::string& name, const std::string& secret, std::string* error = nullptr);
// The secret kept under the name; false when there is none.
bool loadSecret(const std::string& name, std::string& out);
// Forgets the secret of the name in every store; true when none holds it afterwards.
bool eraseSecret(const std::string& name);
// Where secrets go now: "secret service" or "file".
const char* secretStoreName();

// The file store's file in the documents folder.
constexpr const char* kSecretsFileName = "secrets";

} // namespace platform::device
