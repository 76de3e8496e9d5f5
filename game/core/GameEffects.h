// The post effects and the weather of the game object: the post-effect manager made on the
// OpenGL ES 2.0 path (reached by the frame drawing through its post-effect hook) and the weather
// drawn in the frame render's weather slot.
#pragma once

class Game;
class PostEffectManager;

// Made by Game::Init on driver type 1 (null otherwise); the hooks installed.
PostEffectManager* CreateGamePostEffects(Game* game);
// Initialises the weather over the game's scene manager and installs its three drawing steps.
void ConnectGameWeather(Game* game);
// Removes the hooks and deletes the manager (null: only the hooks).
void DestroyGamePostEffects(PostEffectManager* manager);
