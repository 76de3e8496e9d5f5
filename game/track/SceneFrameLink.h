// The game's current scene as the frame drawing sees it: its cameras and viewports, the track
// scene's pause look, overlay and colour fades (fade 0 the scene's own, fade 1 + i split-screen
// view i's), and its race cars' reflections and view-fade flags.
#pragma once

class FrameScene;

// Installs the frame drawing's scene hook and the track's fade colours (words 18 to 20 of the
// loaded track) unless a caller installed its own.
void ConnectSceneFrameDrawing();
// The current scene's view for the frame drawing; null without a scene.
FrameScene* GetSceneFrameLink();
// The colour fade that split-screen view i drives (1 + i, the last fade for views past it).
int ViewFadeIndex(int view);
