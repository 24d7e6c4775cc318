/*
 * Loads a shared library by the first name that works and looks up its functions. The calls go
 * Open, Symbol for each function, then Keep: a failed lookup is only remembered, and Keep turns it
 * into an error. Without a successful Keep the destructor unloads the library.
 */
#include "engine/platform/SharedLibrary.h"

#include <dlfcn.h>

namespace engine {

SharedLibrary::~SharedLibrary() {
    if (m_handle && !m_bKept) dlclose(m_handle);
}

bool SharedLibrary::Open(std::initializer_list<const char*> names, std::string& error) {
    if (m_handle) return true;
    std::string tried;
    for (const char* name : names) {
        if ((m_handle = dlopen(name, RTLD_NOW | RTLD_LOCAL))) return true;
        if (const char* why = dlerror()) tried = why;  // the last name's reason is the one reported
    }
    error = "cannot load " + m_strWhat + ": " + (tried.empty() ? std::string("no name to try") : tried);
    return false;
}

void* SharedLibrary::Symbol(const char* symbol) {
    void* fn = m_handle ? dlsym(m_handle, symbol) : nullptr;
    // The first missing name stays, so Keep reports that one even when later lookups fail too.
    if (!fn && m_strMissing.empty()) m_strMissing = symbol;
    return fn;
}

bool SharedLibrary::Keep(std::string& error) {
    if (!m_handle) {
        // A reason already there, such as the one Open wrote, says more and is left alone.
        if (error.empty()) error = m_strWhat + " is not loaded";
        return false;
    }
    if (!m_strMissing.empty()) {
        error = m_strWhat + " lacks " + m_strMissing + ", which this game uses";
        return false;
    }
    m_bKept = true;
    return true;
}

}  // namespace engine
