#include "sound/SdlLibrary.h"

#include <dlfcn.h>

SdlLibrary::SdlLibrary()
{
    // Kept loaded for the rest of the run: SDL's own threads may outlive a player.
    void *handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return;
    bool all = true;
#define KVADRIX_SDL_RESOLVE(name)                                                                                \
    name = reinterpret_cast<decltype(name)>(dlsym(handle, "SDL_" #name));                                       \
    all = all && name != nullptr;
    KVADRIX_SDL_FUNCTIONS(KVADRIX_SDL_RESOLVE)
#undef KVADRIX_SDL_RESOLVE
    loaded_ = all;
}
