#pragma once

#include <dlfcn.h>

// A shared library opened at run time, when its first use comes, and the functions
// resolved from it: linking would map it and its own dependencies at start-up, before
// the window's first paint. It stays loaded for the rest of the run, as its threads
// may outlive whatever used it.
class LoadedLibrary
{
public:
    // True when the library was found and every function resolved from it.
    bool loaded() const { return loaded_; }

protected:
    explicit LoadedLibrary(const char *file) : handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)), loaded_(handle_) {}

    // Points `function` at `symbol`, null when the library or the symbol is missing.
    template <class Function>
    void resolve(Function &function, const char *symbol)
    {
        function = handle_ ? reinterpret_cast<Function>(dlsym(handle_, symbol)) : nullptr;
        loaded_ = loaded_ && function;
    }

private:
    void *handle_;
    bool loaded_;
};

// The members of a library's class for a list of functions named `prefix` + `name`:
// a pointer for each, with the type of the declared function, and a constructor that
// resolves every one of them from `file`.
#define KVADRIX_LIBRARY_POINTER(prefix, name) decltype(&prefix##name) name = nullptr;
#define KVADRIX_LIBRARY_RESOLVE(prefix, name) resolve(name, #prefix #name);
