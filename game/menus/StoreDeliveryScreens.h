// The menus' side of a store delivery: the garage's car and decal panels, buying the shown car,
// the tuning movie's methods and the unlocks screen.
#pragma once

// Fills the store glue's screen calls with the main menu's and movies' operations.
void InstallStoreDeliveryScreens();
