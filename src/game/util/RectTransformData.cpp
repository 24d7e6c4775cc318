/*
 * Copies a rectangle's layout values into members and writes them back later; a null rectangle is
 * ignored both ways.
 */
#include "game/util/RectTransformData.h"

void RectTransformData::SaveRectTransformData(const engine::RectTransform* r) {
    if (!r) return;
    pivot = r->GetPivot();
    anchorMin = r->GetAnchorMin();
    anchorMax = r->GetAnchorMax();
    anchoredPosition3D = r->GetAnchoredPosition3D();
    sizeDelta = r->GetSizeDelta();
    offsetMin = r->GetOffsetMin();
    offsetMax = r->GetOffsetMax();
}

void RectTransformData::RestoreRectTransformData(engine::RectTransform* r) const {
    if (!r) return;
    r->SetPivot(pivot);
    r->SetAnchorMin(anchorMin);
    r->SetAnchorMax(anchorMax);
    r->SetAnchoredPosition3D(anchoredPosition3D);
    r->SetSizeDelta(sizeDelta);
    // Offsets describe the same rectangle as position and size, so they must stay last to win.
    r->SetOffsetMin(offsetMin);
    r->SetOffsetMax(offsetMax);
}
