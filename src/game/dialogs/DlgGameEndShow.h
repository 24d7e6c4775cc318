// The round end screen: score (the time used in a relaxed round), best score, moves and hints,
// success badge, the screenshot thumbnail, and
// restart, menu, continue and share.
#pragma once

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/DlgBase.h"

class DlgGameEndShow : public VarnelUI::DlgBase {
public:
    void OnEnter() override;
    void OnBnRestart();
    void OnBnMenu();
    void OnBnContinue();
    void OnBnShare();
    void UpdateScore();
    void LoadScreenShotImage();
    void ShowShareIconEdgeEffect(bool bShow);

    engine::Ref<engine::Text> m_textScore;
    engine::Ref<engine::Text> m_textHighestScore;
    engine::Ref<engine::Text> m_textStats;
    engine::Ref<engine::Node> m_trSucessImage;
    engine::Ref<engine::Image> m_imageShare;

private:
    void OnScreenShotLoaded(std::shared_ptr<engine::Texture> texture);
};
