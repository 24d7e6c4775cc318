// Writes where the open dialogs' nodes are on the screen, as JSON, whenever that changes: for
// tools that drive the real window from outside (the window tests). Every node of every active
// dialog under the main canvas, hidden nodes included, by its path below the dialog:
//
//   { "frame": 41, "screen": [540, 960],
//     "dialogs": { "DlgMainMenu": { "": [0, 0, 540, 960], "TitleEnglish": [x, y, w, h], ... } },
//     "board": { "size": 3, "tiles": [4, 0, ...], "cursor": [row, col] } }   (while a round is played)
//
// Rectangles are window pixels, x and y of the top-left corner (y down), width, height. The file
// is replaced as a whole, so a reader never sees half of it.
#pragma once

#include <string>

#include "engine/core/LogOnce.h"

namespace engine {
class Engine;
}

class LayoutDump {
public:
    explicit LayoutDump(std::string path) : m_strPath(std::move(path)) {}
    ~LayoutDump() { Detach(); }
    LayoutDump(const LayoutDump&) = delete;
    LayoutDump& operator=(const LayoutDump&) = delete;

    void Attach(engine::Engine& engine);
    void Detach();
    // The layout of the current frame as JSON text (without the frame number).
    static std::string Describe();
    // Writes the layout when it differs from the last one written; false when writing failed.
    bool WriteIfChanged(long frame);

private:
    std::string m_strPath;
    std::string m_strLast;
    engine::Engine* m_engine = nullptr;
    int m_nHookId = 0;
    long m_nFrame = 0;
    engine::LogOnce m_failure;  // told once per run of failing writes
};
