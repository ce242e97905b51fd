/*
 * Keeps libjack quiet with no-op error and info handlers, and probes for a server by briefly
 * opening a client that may not start one.
 */
#include "audio/jackserver.h"

#include <jack/jack.h>

namespace {

void quietJack(const char *) {}

} // namespace

void SilenceJackDiagnostics()
{
    jack_set_error_function(&quietJack);
    jack_set_info_function(&quietJack);
}

bool JackServerAnswers()
{
    // Silenced first, because a failed open is when libjack complains.
    SilenceJackDiagnostics();
    jack_status_t status{};
    jack_client_t *client = jack_client_open("Ondavel", JackNoStartServer, &status);
    if (!client)
        return false;
    jack_client_close(client);
    return true;
}
