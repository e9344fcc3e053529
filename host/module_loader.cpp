/*
 * Wraps the platform's dynamic loader, LoadLibrary on Windows and dlopen elsewhere, behind one
 * handle. Load fills the handle, Symbol looks names up through it, and the typed getters at the
 * end cast what Symbol returns, so they answer null before a load or for a missing export. A
 * pointer found this way is good only while the handle is held: Unload, another Load and the
 * destructor all let it go.
 */
#include "module_loader.h"

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace host {

#if defined(_WIN32)

bool LoadedModule::Load(const std::string& path) {
    // The earlier module goes first, so a failed load leaves nothing loaded rather than the old
    // module.
    Unload();
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (handle_ == nullptr)
        error_ = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return handle_ != nullptr;
}

void LoadedModule::Unload() {
    if (handle_ != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

void* LoadedModule::Symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
}

std::string ExecutableDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer size means the path was cut short. That case and the 0 of a
    // failed call both end as an empty path.
    std::string result(path, length < sizeof path ? length : 0);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the directory is
    // empty.
    return result.substr(0, result.find_last_of("\\/") + 1);
}

std::string DefaultModulePath() {
    return ExecutableDirectory() + "sonaq.dll";
}

#else

bool LoadedModule::Load(const std::string& path) {
    Unload();
    // An empty path stands for the running program, for tools that link the module in.
    handle_ = dlopen(path.empty() ? nullptr : path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Set on failure only; a later success leaves the old text in place.
    if (handle_ == nullptr) error_ = dlerror();
    return handle_ != nullptr;
}

void LoadedModule::Unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
}

void* LoadedModule::Symbol(const char* name) const {
    return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

std::string ExecutableDirectory() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink writes no terminating zero, so the length it returns must bound the text; -1 on
    // failure gives an empty path.
    std::string result(path, length > 0 ? static_cast<size_t>(length) : 0);
    return result.substr(0, result.find_last_of('/') + 1);
}

std::string DefaultModulePath() {
    return ExecutableDirectory() + "sonaq.so";
}

#endif

RegisterQrvFunction LoadedModule::RegisterQrv() const {
    return reinterpret_cast<RegisterQrvFunction>(Symbol("RegisterQRVDLL"));
}

RegisterTxFunction LoadedModule::RegisterTx() const {
    return reinterpret_cast<RegisterTxFunction>(Symbol("RegisterTXDLL"));
}

TextScriptFunction LoadedModule::TextFunction(const char* name) const {
    return reinterpret_cast<TextScriptFunction>(Symbol(name));
}

NumberScriptFunction LoadedModule::NumberFunction(const char* name) const {
    return reinterpret_cast<NumberScriptFunction>(Symbol(name));
}

const unsigned char* LoadedModule::ScriptTable() const {
    const void* word = Symbol("toblDllTableAsync");
    if (word == nullptr) return nullptr;
    // The export is a variable holding the table's address, not the table. Its four bytes make a
    // whole pointer because the module is 32-bit.
    uint32_t address;
    std::memcpy(&address, word, sizeof address);
    return reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(address));
}

}  // namespace host
