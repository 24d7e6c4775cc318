/*
 * Walks the node's direct children by index and asks the engine to destroy those not skipped.
 */
#include "game/util/GoFunc.h"

void GoFunc::DestroyChild(engine::Node* parent, bool bIgnoreInactive) {
    if (!parent) return;
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        engine::Node* child = parent->GetChild(i);
        if (bIgnoreInactive && !child->IsActiveSelf()) continue;
        engine::Object::Destroy(child);
    }
}
