#pragma once

#include "sound/LoadedLibrary.h"

#include <SDL.h>

// The SDL functions the wave player calls. Linked, SDL would map some thirty
// libraries at start-up for a device that opens only later.
#define KVADRIX_SDL_FUNCTIONS(X)                                                                                 \
    X(InitSubSystem) X(QuitSubSystem) X(LogSetOutputFunction) X(SetHint) X(GetDefaultAudioInfo) X(free)          \
    X(OpenAudioDevice) X(CloseAudioDevice) X(PauseAudioDevice) X(GetAudioDeviceStatus) X(LockAudioDevice)        \
    X(UnlockAudioDevice) X(RWFromConstMem) X(LoadWAV_RW) X(FreeWAV) X(BuildAudioCVT) X(ConvertAudio)

class SdlLibrary : public LoadedLibrary
{
public:
    // Loads SDL; loaded() is false when it is not installed.
    SdlLibrary();

#define KVADRIX_SDL_POINTER(name) KVADRIX_LIBRARY_POINTER(SDL_, name)
    KVADRIX_SDL_FUNCTIONS(KVADRIX_SDL_POINTER)
#undef KVADRIX_SDL_POINTER
};
