/*
 * Gives each object an id made of a slot index and a generation, so a stale id resolves to null
 * instead of to the slot's next occupant. Construction takes a slot and destruction frees it.
 * Destroy only queues the id; the object stays alive and resolvable until FlushDestroyed runs.
 */
#include "engine/core/Object.h"

#include <cassert>

namespace engine {

namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
};

// Objects are created and destroyed on the main thread only.
struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used
    std::vector<uint32_t> freeSlots;
    std::vector<ObjectId> pending;
    std::size_t live = 0;
};

Registry& Reg() {
    // Never deleted, so objects destroyed during static teardown still find it.
    static Registry* reg = new Registry();
    return *reg;
}

}  // namespace

Object::Object() {
    auto& reg = Reg();
    uint32_t index;
    if (!reg.freeSlots.empty()) {
        index = reg.freeSlots.back();
        reg.freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(reg.slots.size());
        reg.slots.push_back({});
    }
    Slot& slot = reg.slots[index];
    // Reusing a slot last at generation 3 makes it 4, so old ids stop matching. Wrapping skips 0,
    // which Resolve treats as no object.
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    slot.object = this;
    m_id = {index, slot.generation};
    ++reg.live;
}

Object::~Object() {
    auto& reg = Reg();
    if (m_id.index < reg.slots.size() && reg.slots[m_id.index].object == this) {
        reg.slots[m_id.index].object = nullptr;
        reg.freeSlots.push_back(m_id.index);
        --reg.live;
    }
}

Object* Object::Resolve(ObjectId id) {
    if (id.generation == 0) return nullptr;
    auto& reg = Reg();
    if (id.index >= reg.slots.size()) return nullptr;
    const Slot& slot = reg.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

void Object::Destroy(Object* object) {
    // The flag keeps an object from being queued twice.
    if (!object || object->m_bDestroyRequested) return;
    object->m_bDestroyRequested = true;
    Reg().pending.push_back(object->m_id);
}

void Object::FlushDestroyed() {
    auto& reg = Reg();
    // Destroying one object may request more (a node's OnDestroy destroying another node).
    while (!reg.pending.empty()) {
        // Swapped out because DestroyNow may append to pending while the batch is walked.
        std::vector<ObjectId> batch;
        batch.swap(reg.pending);
        for (ObjectId id : batch) {
            // Resolved again, since an object may have been deleted after it was queued.
            if (Object* object = Resolve(id)) object->DestroyNow();
        }
    }
}

std::size_t Object::LiveCount() { return Reg().live; }

void Object::DestroyNow() { delete this; }

}  // namespace engine
