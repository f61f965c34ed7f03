/*
 * One list names the libpulse functions: expanded here it declares the pointers, and in the
 * constructor it resolves them, so a name added to the list gets both. A single function absent
 * from the installed library makes loaded() false.
 */
#pragma once

#include "sound/LoadedLibrary.h"

#include <pulse/pulseaudio.h>

// The libpulse functions the sound server's player calls.
#define KVADRIX_PULSE_FUNCTIONS(X)                                                                               \
    X(threaded_mainloop_new) X(threaded_mainloop_free) X(threaded_mainloop_start) X(threaded_mainloop_stop)      \
    X(threaded_mainloop_lock) X(threaded_mainloop_unlock) X(threaded_mainloop_get_api) X(context_new)            \
    X(context_set_state_callback) X(context_connect) X(context_get_state) X(context_disconnect) X(context_unref)  \
    X(stream_set_state_callback) X(stream_connect_playback) X(stream_get_state) X(stream_write) X(stream_flush)  \
    X(stream_disconnect) X(stream_unref) X(stream_new_with_proplist) X(operation_unref) X(usec_to_bytes)         \
    X(proplist_new) X(proplist_sets) X(proplist_free) X(sample_spec_equal)

class PulseLibrary : public LoadedLibrary
{
public:
    // Loads libpulse; loaded() is false when it is not installed.
    PulseLibrary();

// Each type comes from libpulse's own declaration, so pa_stream_write gives a member stream_write
// with the same parameters.
#define KVADRIX_PULSE_POINTER(name) KVADRIX_LIBRARY_POINTER(pa_, name)
    KVADRIX_PULSE_FUNCTIONS(KVADRIX_PULSE_POINTER)
#undef KVADRIX_PULSE_POINTER
};
