// Where the shell meets the game's rendering: the record of game values that game/render reads,
// kept current by one function, and the game scene manager's services installed on the device.
#pragma once

#include <cstdint>

namespace zorvik::scene {
class ISceneManager;
}
struct DeviceDetailSettings;
struct DeviceDetailValues;

// Fills the game's render record from the game object, the state stack and the application's
// frame counter. The detail values are those of the device detail settings record.
void UpdateGameRenderValues(uint32_t frameCounter);

// The render record's detail values from the device detail settings (the field names map as in
// docs/track-world.md).
DeviceDetailValues DetailValuesFromSettings(const DeviceDetailSettings& settings);

// Installs the game scene manager's fade quad as the screen fader's quad; nothing when the
// manager is not the game's.
void ConnectGameRender(zorvik::scene::ISceneManager* manager);
// Takes it back before the manager goes.
void DisconnectGameRender();

// Installs the game's text manager as the render code's text source, and the race car's mesh
// nodes: its shadow plane becomes a car mesh node tinted black, its head glow a tinted mesh node.
void ConnectGameTextsAndCarNodes();
