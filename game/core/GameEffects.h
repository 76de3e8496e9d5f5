// The post effects and the weather of the game object: the post-effect manager made on the
// OpenGL ES 2.0 path (reached by the frame drawing through its post-effect hook) and the weather
// drawn in the frame render's weather slot. Also the graphics detail the player chooses, which
// moves the detail settings and the post effects to its device row.
#pragma once

#include <cstdint>
#include <string>

class Game;
class PostEffectManager;
class Profile;

// Made by Game::Init on driver type 1 (null otherwise); the hooks installed.
PostEffectManager* CreateGamePostEffects(Game* game);
// Initialises the weather over the game's scene manager and installs its three drawing steps.
void ConnectGameWeather(Game* game);
// Removes the hooks and deletes the manager (null: only the hooks).
void DestroyGamePostEffects(PostEffectManager* manager);

// The detail settings filled from the step's device row (in the current forced-low mode), the
// frame's render values and the post effects following it. False for a step outside 1 to 3.
bool ApplyGraphicsDetail(int32_t step);
// At start-up, after the profile loaded: the profile's step, or on a first launch (no step kept)
// the one that fits the machine, kept in the profile (true: the profile changed and wants
// saving). A row the launcher forced (--device-model) stays and the profile is left alone.
bool ChooseStartingGraphicsDetail(Profile* profile, const char* renderer);
// One line on how the run's graphics detail was decided, for the launcher's report.
const std::string& GetGraphicsDetailReport();
