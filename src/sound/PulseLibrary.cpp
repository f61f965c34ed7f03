#include "sound/PulseLibrary.h"

#include <dlfcn.h>

PulseLibrary::PulseLibrary()
{
    // Kept loaded for the rest of the run, like SDL: its threads may outlive a player.
    void *handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return;
    bool all = true;
#define KVADRIX_PULSE_RESOLVE(name)                                                                              \
    name = reinterpret_cast<decltype(name)>(dlsym(handle, "pa_" #name));                                        \
    all = all && name != nullptr;
    KVADRIX_PULSE_FUNCTIONS(KVADRIX_PULSE_RESOLVE)
#undef KVADRIX_PULSE_RESOLVE
    loaded_ = all;
}
