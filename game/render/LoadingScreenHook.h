// The loading-screen refresh the long loads call (the Collada factory before each node, the
// texture name resolver before each image) so that the loading screen keeps drawing. It does
// nothing until the loading screen installs its refresh, and nothing off the main thread.
#pragma once

#include <functional>

void RefreshLoadingScreen();
// Installs the refresh (an empty function uninstalls it).
void SetRefreshLoadingScreen(std::function<void()> refresh);
