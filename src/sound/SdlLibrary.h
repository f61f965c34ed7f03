#pragma once

#include <SDL.h>

// The SDL functions the wave player calls, loaded when the device is first needed.
// Linking SDL would map it and some thirty libraries it depends on at start-up,
// before the window's first paint, for a device that opens only later.
#define KVADRIX_SDL_FUNCTIONS(X)                                                                                 \
    X(InitSubSystem) X(QuitSubSystem) X(LogSetOutputFunction) X(SetHint) X(GetDefaultAudioInfo) X(free)          \
    X(OpenAudioDevice) X(CloseAudioDevice) X(PauseAudioDevice) X(GetAudioDeviceStatus) X(LockAudioDevice)        \
    X(UnlockAudioDevice) X(RWFromConstMem) X(LoadWAV_RW) X(FreeWAV) X(BuildAudioCVT) X(ConvertAudio)

class SdlLibrary
{
public:
    // Loads SDL; every function is null when it is not installed.
    SdlLibrary();

    bool loaded() const { return loaded_; }

#define KVADRIX_SDL_POINTER(name) decltype(&SDL_##name) name = nullptr;
    KVADRIX_SDL_FUNCTIONS(KVADRIX_SDL_POINTER)
#undef KVADRIX_SDL_POINTER

private:
    bool loaded_ = false;
};
