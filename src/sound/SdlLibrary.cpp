/*
 * Opens SDL2 and points each listed member at its function, InitSubSystem at SDL_InitSubSystem.
 */
#include "sound/SdlLibrary.h"

SdlLibrary::SdlLibrary() : LoadedLibrary("libSDL2-2.0.so.0")
{
#define KVADRIX_SDL_RESOLVE(name) KVADRIX_LIBRARY_RESOLVE(SDL_, name)
    KVADRIX_SDL_FUNCTIONS(KVADRIX_SDL_RESOLVE)
#undef KVADRIX_SDL_RESOLVE
}
