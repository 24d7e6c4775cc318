// Picture selection for the larger grids: the random entry and the seven pictures.
#pragma once

#include <string>

#include "engine/scene/Node.h"
#include "game/ui/DlgBase.h"

class DlgSelectImage : public VarnelUI::DlgBase {
public:
    void OnEnter() override;
    void OnBnStartStage();
    void OnBnBack();
    void OnSelectImage(int index) { m_nImageIndex = index; }
    void UpdateImageList();
    std::string GetImagePath() const;
    static std::string GetImagePath(int index);

    engine::Ref<engine::Node> m_perfabImageItem;
    engine::Ref<engine::Node> m_groupParent;
    int32_t m_nImageIndex = 0;
};
