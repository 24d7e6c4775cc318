/*
 * Wraps one tile node of the board: it sizes the tile, places it by grid cell, drags it by pixels,
 * wraps it round the board and slides it to a target. The node's anchored position is the only
 * record of where the tile is; the current cell is worked out from it when asked for. Init stores
 * the side length and home cell, and numbering, placing and wrapping read that length, so Init has
 * to come first. The arithmetic itself sits in BoardLogic, and the methods here move its results
 * to and from the node.
 */
#include "game/board/Cube.h"

#include <algorithm>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "game/board/BoardLogic.h"

namespace {
// Components are copied straight across, x staying the row. The swap to screen axes happens in
// BoardLogic::GridPos2UIPos.
BoardLogic::GridPos ToGrid(engine::Vec2 v) { return {v.x, v.y}; }
engine::Vec2 FromGrid(BoardLogic::GridPos g) { return {g.x, g.y}; }
}  // namespace

struct CubeRegistration {
    static void Register(engine::ClassBuilder<Cube>& c) {
        // OnCreate fetches m_image itself, but nothing in Cube assigns m_textNumber, so the number
        // text has to arrive through this registered field.
        c.Field("m_image", &Cube::m_image).Field("m_textNumber", &Cube::m_textNumber);
    }
};
TILVANA_REGISTER_CLASS(Cube, void, CubeRegistration::Register);

void Cube::OnCreate() {
    // A copy of a tile node runs this again and stays a clone: only Init makes a real tile.
    m_bIsClone = true;
    // Looked up on this node, so a copied tile works on its own image.
    m_image = engine::Ref<engine::Image>(GetComponent<engine::Image>());
}

engine::RectTransform* Cube::Rect() const {
    engine::Node* node = GetNode();
    return node ? node->GetRect() : nullptr;
}

void Cube::Init(std::shared_ptr<engine::Sprite> sprite, float fCubeWidth, engine::Vec2 posGrid) {
    engine::Image* image = m_image.Get();
    engine::RectTransform* rect = Rect();
    // Without an image or rect the tile stays a clone with side length 0.
    if (!image || !rect) return;
    m_bIsClone = false;
    m_cubeWidth = fCubeWidth;
    m_finalPosGrid = posGrid;
    image->SetSprite(std::move(sprite));
    // Row and column swap here: cell (1, 2) at side 100 lands at x = 200, y = 100.
    const engine::Vec3 pos = GridPos2UIPos(posGrid, fCubeWidth);
    rect->SetAnchoredPosition({pos.x, pos.y});
    rect->SetSizeDelta({fCubeWidth, fCubeWidth});
}

void Cube::SetNumber(int nNumber) {
    engine::Text* text = m_textNumber.Get();
    if (!text) return;
    // The digit count also sets the backing's width: "12" at font size 26 gives 26 x (0.6 x 2 +
    // 0.8) = 52.
    const std::string strNumber = std::to_string(nNumber);
    text->SetText(strNumber);
    // Small beside the tile, but never below a size that reads on a phone.
    const int nSize = std::clamp(static_cast<int>(m_cubeWidth * 0.26f), 20, 34);
    text->SetFontSize(nSize);
    // The dark backing under it keeps it readable on any picture.
    if (engine::RectTransform* backing = NumberBacking())
        backing->SetSizeDelta({static_cast<float>(nSize) * (0.6f * static_cast<float>(strNumber.size()) + 0.8f),
                               static_cast<float>(nSize) * 1.4f});
}

// The backing is found as the text node's parent, so the text must stay its direct child.
engine::RectTransform* Cube::NumberBacking() const {
    engine::Text* text = m_textNumber.Get();
    engine::Node* parent = text ? text->GetNode()->GetParent() : nullptr;
    return parent ? parent->GetRect() : nullptr;
}

void Cube::ShowNumber(bool bShow) {
    if (engine::RectTransform* backing = NumberBacking()) backing->GetNode()->SetActive(bShow);
}

bool Cube::IsNumberShown() const {
    engine::RectTransform* backing = NumberBacking();
    return backing && backing->GetNode()->IsActiveSelf();
}

void Cube::MoveToGridPos(engine::Vec2 posGrid) {
    engine::RectTransform* rect = Rect();
    if (!m_image || !rect) return;
    // A slide still running would go on writing its own positions over the one set below.
    engine::Tween::KillAll(rect);
    const engine::Vec3 pos = GridPos2UIPos(posGrid, m_cubeWidth);
    rect->SetAnchoredPosition({pos.x, pos.y});
}

void Cube::SlitherToPos(engine::Vec2 anchorPos, std::function<void()> onUpdate, std::function<void()> onFinish) {
    engine::RectTransform* rect = Rect();
    // Neither callback runs on this exit, so a caller must not count on onFinish for such a tile.
    if (!m_image || !rect) return;
    // One slide at a time: a later slide replaces one still running.
    engine::Tween::KillAll(rect);
    // The completion handler asks this reference again instead of keeping the raw pointer. If the
    // rect is gone by then, only the final placement is skipped and onFinish still runs.
    engine::Ref<engine::RectTransform> ref(rect);
    engine::Tween::AnchorPos(rect, anchorPos, ALIGN_TIME)
        .OnUpdate(std::move(onUpdate))
        .OnComplete([ref, anchorPos, onFinish = std::move(onFinish)] {
            // The eased step may end a rounding error short; a finished slide sits exactly on its target.
            if (engine::RectTransform* r = ref.Get()) r->SetAnchoredPosition(anchorPos);
            if (onFinish) onFinish();
        });
}

void Cube::MovePixel(engine::Vec2 posMove, bool bVertical) {
    engine::RectTransform* rect = Rect();
    if (!m_image || !rect) return;
    engine::Vec2 pos = rect->GetAnchoredPosition();
    if (bVertical) pos.y += posMove.y;
    else pos.x += posMove.x;
    rect->SetAnchoredPosition(pos);
}

// Makes one correction of a board width. At side 100 and board width 400, a coordinate of 330
// becomes -70. A second call would turn -70 back into 330, so call it once per move.
void Cube::CheckPosition(bool bVertical, float fParentWidth) {
    engine::RectTransform* rect = Rect();
    if (!m_image || !rect) return;
    engine::Vec2 pos = rect->GetAnchoredPosition();
    float& c = bVertical ? pos.y : pos.x;
    c = BoardLogic::CheckPosition(c, m_cubeWidth, fParentWidth);
    rect->SetAnchoredPosition(pos);
}

// Not clamped: a tile dragged past the edge can report a row or column outside the board. The (0,
// 0) fallback looks the same as the real bottom-left cell.
engine::Vec2 Cube::GetCurtGridPos() const {
    engine::RectTransform* rect = Rect();
    if (!m_image || !rect) return {0, 0};
    return UIPos2GridPos(rect->GetAnchoredPosition3D(), m_cubeWidth);
}

engine::Vec2 Cube::GetAnchorPosition() const {
    engine::RectTransform* rect = Rect();
    if (!m_image || !rect) return {0, 0};
    return rect->GetAnchoredPosition();
}

engine::Vec3 Cube::GridPos2UIPos(engine::Vec2 posGrid, float cubeWidth) {
    const BoardLogic::UIPos pos = BoardLogic::GridPos2UIPos(ToGrid(posGrid), cubeWidth);
    return {pos.x, pos.y, pos.z};
}

engine::Vec2 Cube::UIPos2GridPos(engine::Vec3 posUI, float cubeWidth) {
    return FromGrid(BoardLogic::UIPos2GridPos({posUI.x, posUI.y, posUI.z}, cubeWidth));
}
