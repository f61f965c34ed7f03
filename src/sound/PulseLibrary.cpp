/*
 * Opens libpulse and fills each listed pointer, such as threaded_mainloop_new from
 * pa_threaded_mainloop_new.
 */
#include "sound/PulseLibrary.h"

PulseLibrary::PulseLibrary() : LoadedLibrary("libpulse.so.0")
{
#define KVADRIX_PULSE_RESOLVE(name) KVADRIX_LIBRARY_RESOLVE(pa_, name)
    KVADRIX_PULSE_FUNCTIONS(KVADRIX_PULSE_RESOLVE)
#undef KVADRIX_PULSE_RESOLVE
}
