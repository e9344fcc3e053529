// Opens the module by path, as the host application does, and finds its exports.
#pragma once

#include <string>

#include "host_views.h"

namespace host {

class LoadedModule {
  public:
    LoadedModule() = default;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule() { Unload(); }

    // False, with Error() saying why, when the module cannot be loaded.
    bool Load(const std::string& path);
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }

    // Null when the module does not export the name.
    void* Symbol(const char* name) const;

    RegisterQrvFunction RegisterQrv() const;
    RegisterTxFunction RegisterTx() const;
    TextScriptFunction TextFunction(const char* name) const;
    NumberScriptFunction NumberFunction(const char* name) const;
    // Address of the first table row, read from the exported word.
    const unsigned char* ScriptTable() const;

  private:
    void* handle_ = nullptr;
    std::string error_;
};

// Directory of the running executable, with its trailing separator.
std::string ExecutableDirectory();
// The module built beside the running executable.
std::string DefaultModulePath();

}  // namespace host
