/*
 * errors.c - what a failure looks like and how to explain it: a failed open
 * (no session, so its text comes from Vorpel_StatusDesc), then a refused
 * pulse, explained with Vorpel_error_message and with the two-call
 * Vorpel_GetError.
 *
 * Build:  cc errors.c $(pkg-config --cflags --libs vorpel) -o errors
 * Run:    VORPEL_VISA_LIBRARY=/usr/local/lib/libvorpel-simcard.so ./errors
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vorpel.h"

int main(int argc, char **argv)
{
    const char *resource = argc > 1 ? argv[1] : "PXI0::10::INSTR";
    ViSession vi = VI_NULL;
    ViStatus status;
    ViStatus code = VI_SUCCESS;
    ViChar message[256];
    ViChar *description;
    ViInt32 size;
    int ok;

    /* 1. An open that fails leaves VI_NULL and no session: the text of its
     * status needs none. */
    status = Vorpel_InitializeWithChannels("PXI9::99::INSTR", "", VI_FALSE, 0, &vi);
    if (Vorpel_StatusDesc(status, message) != VI_SUCCESS) {
        message[0] = '\0';
    }
    printf("open PXI9::99::INSTR: %ld %s (handle %s)\n", (long)status, message, vi == VI_NULL ? "VI_NULL" : "set");
    if (status == VORPEL_ERROR_VISA_LIBRARY_NFOUND) {
        printf("no VISA library: set VORPEL_VISA_LIBRARY\n");
        return 1;
    }
    if (status == VI_SUCCESS || vi != VI_NULL || strcmp(message, "Unknown system error") == 0) {
        return 1;
    }

    status = Vorpel_InitializeWithChannels(resource, "", VI_TRUE, 0, &vi);
    if (status != VI_SUCCESS) {
        Vorpel_StatusDesc(status, message);
        printf("open %s failed: %ld %s\n", resource, (long)status, message);
        if (vi != VI_NULL) {
            Vorpel_close(vi); /* a failed bring-up keeps the session */
        }
        return 1;
    }

    /* 2. A pulse 501 ns wide is off the card's 2.5 ns grid: storing it
     * succeeds, building it is refused. */
    status = Vorpel_ConfigurePrimaryPulse(vi, "0", 0.0, 1.0, 0.0, 501e-9, 100e-9, 100e-9);
    if (status == VI_SUCCESS) {
        status = Vorpel_CreatePulseWaveform(vi, "0");
    }
    ok = status == VORPEL_ERROR_TIME_RESOLUTION;

    /* 3. The text of a status, with a session. */
    if (Vorpel_error_message(vi, status, message) != VI_SUCCESS) {
        message[0] = '\0';
    }
    printf("build the pulse: %ld %s\n", (long)status, message);

    /* 4. The session's last error: first ask for the size, then fetch the
     * code and its text. */
    size = Vorpel_GetError(vi, &code, 0, NULL);
    description = size > 0 ? (ViChar *)malloc((size_t)size) : NULL;
    if (description != NULL && Vorpel_GetError(vi, &code, size, description) == size) {
        printf("last error: %ld %s\n", (long)code, description);
        ok = ok && code == status && strcmp(description, message) == 0;
    } else {
        ok = 0;
    }
    free(description);

    /* 5. Forget it once handled. */
    ok = Vorpel_ClearError(vi) == VI_SUCCESS && Vorpel_GetError(vi, &code, 0, NULL) == 0 && ok;
    printf("after Vorpel_ClearError: no last error\n");

    ok = Vorpel_close(vi) == VI_SUCCESS && ok;
    printf("%s\n", ok ? "every failure was reported as expected" : "unexpected result");
    return ok ? 0 : 1;
}
