// The whole game started headless at its title screen, in English, with the 3 x 3 size chosen,
// and helpers that find a dialog's nodes and tap them where the player would.
#pragma once

#include <string>

#include "engine/scene/Node.h"
#include "game/ui/DlgBase.h"
#include "support/HeadlessFixture.h"

namespace testsupport {

class TitleFixture : public HeadlessFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Screen pixel position of the centre of a node's rectangle, through the main canvas.
    engine::Vec2 ScreenOf(engine::Node* node);
    // The node at `path` below the dialog's node; null when either is missing.
    static engine::Node* Find(VarnelUI::DlgBase* dlg, const std::string& path);
    // Taps the node's centre, then steps one frame.
    void TapNode(engine::Node* node);
    // Saves the last drawn frame under `name` in the build folder, to look at.
    static void SaveFrame(const std::string& name);
};

}  // namespace testsupport
