// The board tests' fixture: a main canvas with its raycaster and camera, an event system, and the
// board dialog from its template; helpers that speak in tile-container units.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "game/board/DlgCubeArray.h"
#include "game/data/UserDataMgr.h"
#include "game/effects/SoundEffectMgr.h"
#include "game/ui/UIManager.h"
#include "support/HeadlessFixture.h"

namespace boardtest {

using engine::Vec2;

constexpr const char* PICTURE = "Textures/Image/Image_1";

class BoardFixture : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        engine::Random::Seed(20240611);
        engine::Node* canvasNode = engine::Node::Create("MainCanvas");
        canvasNode->AddComponent<engine::RectTransform>();
        m_canvas = canvasNode->AddComponent<engine::Canvas>();
        canvasNode->AddComponent<engine::GraphicRaycaster>();
        canvasNode->AddComponent<engine::Camera>();
        engine::Node::Create("EventSystem")->AddComponent<engine::EventSystem>();
        VarnelUI::UIManager::Instance().Reset();
        VarnelUI::UIManager::Instance().Init();
        UserDataMgr::Instance().SetIsSoundEnable(true);
        Step();  // the canvas lays itself out
        m_board = VarnelUI::UIManager::Instance().OpenDialog<DlgCubeArray>();
        ASSERT_NE(m_board, nullptr);
        ASSERT_NE(m_board->GetCubeParent(), nullptr);
    }

    void TearDown() override {
        engine::Time::SetTimeScale(1);
        UserDataMgr::Instance().SetIsSoundEnable(true);
        engine::EngineLog::SetEchoToStderr(true);
        VarnelUI::UIManager::Instance().Reset();
        HeadlessFixture::TearDown();
    }

    // Starts an N x N round on a tile container fContainer units wide (the frame keeps its 30-unit rim).
    void StartBoard(int n, float fContainer, const std::string& strPicture = PICTURE) {
        engine::RectTransform* frame = m_board->GetCubeParent()->GetNode()->GetParent()->GetRect();
        frame->SetSizeDelta({fContainer + 60, fContainer + 60});
        m_board->StartGame(strPicture, n);
    }

    float W() const { return m_board->GetCubeParent()->GetRect().width; }
    float w() const { return m_board->GetCubeWidth(); }
    int N() const { return m_board->GetGridSize(); }

    // A point of the tile container (its units, from its bottom-left corner) in screen pixels.
    Vec2 ToScreen(Vec2 local) const {
        engine::RectTransform* cubes = m_board->GetCubeParent();
        const engine::Rect world = cubes->GetWorldRect();
        const Vec2 scale = cubes->GetWorldScale();
        return m_canvas->CanvasToScreen({world.x + local.x * scale.x, world.y + local.y * scale.y});
    }
    Vec2 CellCentre(int row, int col) const { return {(col + 0.5f) * w(), (row + 0.5f) * w()}; }

    // The tile whose home cell is (row, col).
    Cube* Home(int row, int col) const {
        for (int r = 0; r < N(); ++r)
            for (int c = 0; c < N(); ++c)
                if (Cube* cube = m_board->GetCube(r, c);
                    cube && cube->GetFinalGridPos() == Vec2{static_cast<float>(row), static_cast<float>(col)})
                    return cube;
        return nullptr;
    }

    // Every row at home except the top one, turned one cell to the left: only a drag of that row one
    // cell to the right wins.
    static BoardLogic::Board TopRowTurned(int n) {
        BoardLogic::Board board = BoardLogic::Board::Solved(n);
        BoardLogic::SliceRowOrCol(board, true, n - 1, 1);
        return board;
    }

    // Every tile exactly on the cell that holds it in the board array; every clone parked.
    void ExpectBoardMatchesScreen(const std::string& what) const {
        ASSERT_GT(N(), 0);
        for (int r = 0; r < N(); ++r)
            for (int c = 0; c < N(); ++c) {
                Cube* cube = m_board->GetCube(r, c);
                ASSERT_NE(cube, nullptr) << what;
                const engine::Vec3 want = Cube::GridPos2UIPos({static_cast<float>(r), static_cast<float>(c)}, w());
                EXPECT_EQ(cube->GetAnchorPosition(), (Vec2{want.x, want.y}))
                    << what << ": cell " << r << "," << c << " at " << cube->GetAnchorPosition().x << ","
                    << cube->GetAnchorPosition().y;
                if (Cube* clone = m_board->GetCloneOf(cube)) {
                    EXPECT_EQ(clone->GetAnchorPosition().x, W() + 1) << what << ": clone of cell " << r << "," << c;
                }
            }
        BoardLogic::Board board = m_board->GetBoard();
        std::vector<int32_t> homes = board.m_listHome;
        std::sort(homes.begin(), homes.end());
        for (size_t i = 0; i < homes.size(); ++i)
            ASSERT_EQ(homes[i], static_cast<int32_t>(i)) << what << ": a tile is missing or doubled";
    }

    // Sounds started so far (the clean-up of finished sounds is held off for the test).
    size_t ClickCount() {
        SoundEffectMgr* sound = SoundEffectMgr::Instance();
        if (!sound) return 0;
        sound->m_fLastTime = 1e9f;
        return sound->GetPlayingCount();
    }

    // Finger down at `from` (container units), one move by `delta`, `nRest` frames at rest, lifted;
    // then the frame in which the board sees no touch and releases.
    void DragLine(Vec2 from, Vec2 delta, int nRest = 0) {
        TouchDown(ToScreen(from));
        TouchMove(ToScreen(from + delta));
        Step(nRest);
        TouchUp(ToScreen(from + delta));
        Step();
    }

    engine::Canvas* m_canvas = nullptr;
    DlgCubeArray* m_board = nullptr;
};

}  // namespace boardtest
