// One tile of the board: its home cell, side length and image; grid/UI position conversion,
// moves by pixels, wrap to the opposite side, and the short slide into a cell.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class Cube : public engine::Component {
public:
    static constexpr float ALIGN_TIME = 0.1f;

    void OnCreate() override;

    void Init(std::shared_ptr<engine::Sprite> sprite, float fCubeWidth, engine::Vec2 posGrid);
    void MoveToGridPos(engine::Vec2 posGrid);
    void SlitherToPos(engine::Vec2 anchorPos, std::function<void()> onUpdate, std::function<void()> onFinish);
    void MovePixel(engine::Vec2 posMove, bool bVertical);
    void CheckPosition(bool bVertical, float fParentWidth);
    engine::Vec2 GetCurtGridPos() const;
    engine::Vec2 GetFinalGridPos() const { return m_finalPosGrid; }
    engine::Vec2 GetAnchorPosition() const;
    bool IsClone() const { return m_bIsClone; }
    float GetCubeWidth() const { return m_cubeWidth; }
    // The small home number in the tile's top-left corner, on a dark backing: its text, and whether it shows.
    void SetNumber(int nNumber);
    void ShowNumber(bool bShow);
    bool IsNumberShown() const;
    engine::Text* GetNumberText() const { return m_textNumber.Get(); }

    // Grid position (x = row, y = column) to the tile's anchored position, and back.
    static engine::Vec3 GridPos2UIPos(engine::Vec2 posGrid, float cubeWidth);
    static engine::Vec2 UIPos2GridPos(engine::Vec3 posUI, float cubeWidth);

private:
    friend struct CubeRegistration;

    engine::RectTransform* Rect() const;
    // The dark backing the number sits on (it shows and hides with the number).
    engine::RectTransform* NumberBacking() const;

    engine::Ref<engine::Image> m_image;
    engine::Ref<engine::Text> m_textNumber;
    float m_cubeWidth = 0;
    engine::Vec2 m_finalPosGrid;
    bool m_bIsClone = true;
};
