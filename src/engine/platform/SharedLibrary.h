// A shared library opened while the game runs instead of being linked: the libraries a run may never
// need (sound, network, other picture formats) cost nothing at start. Once open it stays loaded for
// the process, so the functions taken from it stay valid.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace engine {

class SharedLibrary {
public:
    // `what` names the library in error texts ("SDL2_mixer").
    explicit SharedLibrary(std::string what) : m_strWhat(std::move(what)) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    // A library not marked Keep() is closed again (a table found only in part is of no use).
    ~SharedLibrary();

    // Opens the first of `names` the dynamic loader finds; false, with the reason in `error`,
    // when none loads.
    bool Open(std::initializer_list<const char*> names, std::string& error);

    // Takes the function named `symbol` into `fn` (nullptr when missing; the first missing name is
    // remembered for Keep's error).
    template <class Fn>
    void Find(Fn& fn, const char* symbol) {
        fn = reinterpret_cast<Fn>(Symbol(symbol));
    }

    // True when the library is open and every Find found its function: the library then stays
    // loaded. Otherwise false with the reason in `error`, and the library closes with this object.
    bool Keep(std::string& error);

private:
    void* Symbol(const char* symbol);

    std::string m_strWhat;
    std::string m_strMissing;
    void* m_handle = nullptr;
    bool m_bKept = false;
};

}  // namespace engine
