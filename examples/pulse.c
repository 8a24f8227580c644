/*
 * pulse.c - play a train of pulses on channel 0, wait for it to finish, stop.
 *
 * Build against an installed driver:
 *   cc pulse.c $(pkg-config --cflags --libs vorpel) -o pulse
 * Run against the simulated card (no card needed):
 *   VORPEL_VISA_LIBRARY=/usr/local/lib/libvorpel-simcard.so ./pulse
 * or against a card, naming its VISA resource:
 *   ./pulse PXI1::12::INSTR
 */
#include <stdio.h>

#include "vorpel.h"

/* Prints a failed step with the session's text for its status. */
static int Succeeded(ViSession vi, const char *step, ViStatus status)
{
    ViChar text[256];
    if (status == VI_SUCCESS) {
        printf("%-34s ok\n", step);
        return 1;
    }
    if (Vorpel_error_message(vi, status, text) != VI_SUCCESS) {
        text[0] = '\0';
    }
    printf("%-34s failed: %ld %s\n", step, (long)status, text);
    return 0;
}

int main(int argc, char **argv)
{
    const char *resource = argc > 1 ? argv[1] : "PXI0::10::INSTR";
    ViSession vi = VI_NULL;
    ViBoolean done = VI_FALSE;
    ViStatus status;
    int ok;
    long polls = 0;

    /* Both channels, with reset: the card is brought up and every attribute
     * starts at its default. */
    status = Vorpel_InitializeWithChannels(resource, "", VI_TRUE, 0, &vi);
    if (status != VI_SUCCESS) {
        /* A failed open leaves vi VI_NULL. A failed bring-up (-4028, -4022,
         * a VISA status) keeps the session, which must still be closed. */
        printf("open %s failed: %ld (vorpel explain %ld tells what it means)\n", resource, (long)status,
               (long)status);
        if (vi != VI_NULL) {
            Vorpel_close(vi);
        }
        return 1;
    }

    /* 0 V base, 2.5 V top (volts at the load), 100 ns delay, 500 ns wide,
     * 20 ns leading and 40 ns trailing edge; every 2 us, 1000 times. These
     * calls only store the values. */
    ok = Succeeded(vi, "configure the pulse",
                   Vorpel_ConfigurePrimaryPulse(vi, "0", 0.0, 2.5, 100e-9, 500e-9, 20e-9, 40e-9)) &&
         Succeeded(vi, "period 2 us", Vorpel_ConfigurePulsePeriod(vi, "0", 2e-6)) &&
         Succeeded(vi, "1000 pulses", Vorpel_ConfigurePulseCount(vi, "0", 1000)) &&
         /* Checks the values against what the card can play. */
         Succeeded(vi, "build the pulse", Vorpel_CreatePulseWaveform(vi, "0")) &&
         /* Downloads the pulse (an idle channel is committed first), starts. */
         Succeeded(vi, "start channel 0", Vorpel_InitiateWithChannels(vi, "0"));

    /* Each poll reads the card's status: about a millisecond. */
    status = VI_SUCCESS;
    while (ok && status == VI_SUCCESS && done == VI_FALSE && polls < 100000L) {
        status = Vorpel_IsDone(vi, "0", &done);
        ++polls;
    }
    if (ok) {
        ok = Succeeded(vi, "wait until done", status);
    }
    if (ok) {
        printf("finished after %ld poll(s)\n", polls);
        if (done == VI_FALSE) {
            printf("the output did not finish\n");
            ok = 0;
        }
    }

    /* Switches the relay off and stops the output, also after a failure. */
    ok = Succeeded(vi, "stop channel 0", Vorpel_AbortWithChannels(vi, "0")) && ok;
    ok = Succeeded(vi, "close", Vorpel_close(vi)) && ok;
    return ok ? 0 : 1;
}
