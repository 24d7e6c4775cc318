// The start scene: the UI event system, the canvas "MainCanvas" with its camera and backdrop, and
// the node carrying GameMain (whose OnCreate brings the game up).
#pragma once

#include "engine/scene/Scene.h"

namespace StartScene {

// Builds the canvas and event system only (tests that open dialogs themselves use this).
engine::Node* BuildCanvas(engine::Scene& scene);
// The whole start scene, GameMain last.
void Build(engine::Scene& scene);
// Starts decoding the title screen's pictures (the backdrop and the main menu's) at once: called
// before the engine is made, so that they are ready when its first frame draws them.
void PrefetchPictures();

}  // namespace StartScene
