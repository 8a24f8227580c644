/*
 * sequence.c - play two arbitrary linear waveforms one after the other on
 * channel 0: a ramp three times, then a step twice.
 *
 * Build:  cc sequence.c $(pkg-config --cflags --libs vorpel) -o sequence
 * Run:    VORPEL_VISA_LIBRARY=/usr/local/lib/libvorpel-simcard.so ./sequence
 */
#include <stdio.h>
#include <string.h>

#include "vorpel.h"

/* 24592 bytes each: kept out of the stack. */
static ArbLineWaveform ramp;
static ArbLineWaveform stepUp;
static ArbLineWaveform readBack;

/* Points are volts at the load and seconds from the start of the waveform;
 * times lie on the card's 10 ns grid and no delta is shorter than 20 ns. */
static void SetPoint(ArbLineWaveform *waveform, int index, double level, double time)
{
    waveform->Points[index].Level = level;
    waveform->Points[index].Time = time;
    waveform->Points[index].Marker = 1;
    if (index + 1 > waveform->PointCount) {
        waveform->PointCount = index + 1;
    }
}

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
    ViInt32 handles[2] = {-1, -1};
    ViInt32 repeats[2] = {3, 2};
    ViBoolean done = VI_FALSE;
    ViStatus status;
    long polls = 0;
    int ok;

    /* LevelMode and TimeMode 0: absolute levels, times from the start. */
    memset(&ramp, 0, sizeof ramp);
    SetPoint(&ramp, 0, 0.0, 0.0);
    SetPoint(&ramp, 1, 2.0, 1e-6); /* up to 2 V over 1 us */
    SetPoint(&ramp, 2, 2.0, 1.5e-6);
    SetPoint(&ramp, 3, 0.0, 2e-6); /* back down over 500 ns */

    memset(&stepUp, 0, sizeof stepUp);
    SetPoint(&stepUp, 0, 0.0, 0.0);
    SetPoint(&stepUp, 1, 1.0, 20e-9); /* 1 V within 20 ns */
    SetPoint(&stepUp, 2, 1.0, 800e-9);
    SetPoint(&stepUp, 3, 0.0, 820e-9);
    SetPoint(&stepUp, 4, 0.0, 1e-6);

    status = Vorpel_InitializeWithChannels(resource, "", VI_TRUE, 0, &vi);
    if (status != VI_SUCCESS) {
        printf("open %s failed: %ld (vorpel explain %ld tells what it means)\n", resource, (long)status,
               (long)status);
        return 1;
    }

    /* The waveform calls work on exactly one channel. */
    ok = Succeeded(vi, "arbitrary-waveform output mode",
                   Vorpel_ConfigureOutputMode(vi, "0", VORPEL_VAL_OUTPUT_MODE_ALWG)) &&
         Succeeded(vi, "store the ramp", Vorpel_CreateArbLineWaveform(vi, "0", &ramp, &handles[0])) &&
         Succeeded(vi, "store the step", Vorpel_CreateArbLineWaveform(vi, "0", &stepUp, &handles[1])) &&
         Succeeded(vi, "ramp x3, then step x2", Vorpel_CreateArbLineSequence(vi, "0", handles, repeats, 2)) &&
         Succeeded(vi, "read entry 1 back", Vorpel_GetPulseWaveform(vi, "0", 1, &readBack));
    if (ok) {
        printf("entry 1 holds %ld points\n", (long)readBack.PointCount);
        ok = readBack.PointCount == stepUp.PointCount;
    }
    /* The sequence holds copies: the stored waveforms can go. */
    ok = ok && Succeeded(vi, "free the stored waveforms", Vorpel_RemoveArbLineWaveform(vi, "0", handles, 2));
    ok = ok && Succeeded(vi, "start channel 0", Vorpel_InitiateWithChannels(vi, "0"));

    status = VI_SUCCESS;
    while (ok && status == VI_SUCCESS && done == VI_FALSE && polls < 100000L) {
        status = Vorpel_IsDone(vi, "0", &done);
        ++polls;
    }
    if (ok) {
        ok = Succeeded(vi, "wait until done", status) && done != VI_FALSE;
    }

    ok = Succeeded(vi, "stop channel 0", Vorpel_AbortWithChannels(vi, "0")) && ok;
    ok = Succeeded(vi, "close", Vorpel_close(vi)) && ok;
    return ok ? 0 : 1;
}
